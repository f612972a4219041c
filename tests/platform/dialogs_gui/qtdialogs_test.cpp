// The real message boxes: shown on the GUI thread whichever thread asks, with the
// caption, text, icon and buttons asked for, and the chosen button returned.
#include <QDesktopServices>
#include <QLabel>
#include <QScreen>
#include <QMessageBox>
#include <QUrl>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>
#include <memory>
#include <thread>
#include <vector>

#include "platform/dialogs/qtdialogs.h"
#include "tests/support/qtest_main.h"
#include "tests/support/when_modal.h"

using qv::test::whenModal;

namespace {

// Presses the button with the given text on the next box that opens.
void pressWhenShown(const QString& buttonText, QString* seenCaption, QString* seenText,
                    QMessageBox::Icon* seenIcon, QStringList* seenButtons) {
  whenModal<QMessageBox>([=](QMessageBox& box) {
    *seenCaption = box.windowTitle();
    *seenText = box.text();
    *seenIcon = box.icon();
    for (QAbstractButton* b : box.buttons()) seenButtons->append(b->text());
    for (QAbstractButton* b : box.buttons())
      if (b->text() == buttonText) b->click();
  });
}

// Paints the next box (its text must be plain), then presses the button.
void pressWhenShownPlain(const QString& buttonText, bool* plain) {
  whenModal<QMessageBox>([=](QMessageBox& box) {
    *plain = box.textFormat() == Qt::PlainText;
    box.grab();
    for (QAbstractButton* b : box.buttons())
      if (b->text() == buttonText) b->click();
  });
}
}  // namespace

// Counts the URLs the desktop opener is asked to open.
class OpenerSpy : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

class QtDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  // Text from outside (a server's reply, a tag) stands as it is: no markup, no live
  // links; a click on it opens nothing.
  void aBoxShowsItsTextAsPlainText() {
    OpenerSpy spy;
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::setUrlHandler(scheme, &spy, "open");
    qv::QtDialogs dialogs;
    const QString text = "The query failed: <a href=\"file:///etc/passwd\">click</a> <b>bold</b>";
    bool checked = false;
    whenModal<QMessageBox>([&](QMessageBox& box) {
      QCOMPARE(box.textFormat(), Qt::PlainText);
      for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() != text) continue;
        checked = true;
        QCOMPARE(label->textFormat(), Qt::PlainText);
        for (const QPoint at : {label->rect().center(), QPoint(label->width() * 3 / 4, label->height() / 2)})
          QTest::mouseClick(label, Qt::LeftButton, {}, at);
      }
      box.buttons().first()->click();
    });
    dialogs.show({qv::MsgType::Error, "Ossaline", text, qv::mbOK});
    QVERIFY(checked);
    QVERIFY(spy.opened.isEmpty());
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
  }

  // A name longer than the screen (a path of 200,000 characters, or one of many words)
  // keeps its start and its end around an ellipsis: the box, shown or only notified,
  // fits the screen and its buttons stay on it.
  void aLongNameIsCutInTheMiddle() {
    const QString unbroken = "/start-" + QString(200000, QChar('n')) + "-end.iso";
    const QString spaced = "/start " + QString("word ").repeated(40000) + "end.iso";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QString& name : {unbroken, spaced}) {
      const QString text = "Unable to track image file.  An error has trying to open " + name + ".";
      qv::QtDialogs dialogs;
      QString shown;
      QSize size;
      whenModal<QMessageBox>([&](QMessageBox& box) {
        shown = box.text();
        size = box.sizeHint();
        box.buttons().first()->click();
      });
      dialogs.show({qv::MsgType::Error, "Error", text, qv::mbOK});
      QVERIFY(shown.startsWith("Unable to track image file.  An error has trying to open /start"));
      QVERIFY(shown.endsWith("end.iso."));
      QVERIFY(shown.contains(QChar(0x2026)));
      QVERIFY2(shown.size() < 5000, qPrintable(QString::number(shown.size())));
      QVERIFY2(size.width() <= screen.width() && size.height() <= screen.height(),
               qPrintable(QString("%1x%2").arg(size.width()).arg(size.height())));
    }
    // The same words fit in place for any metrics; short texts stay as they are.
    const QFontMetrics metrics(QApplication::font());
    QCOMPARE(qv::FitBoxText("Short text.\nSecond line.", metrics, 400), QString("Short text.\nSecond line."));
    const QString fitted = qv::FitBoxText("Missing: " + unbroken + "\nNext line.", metrics, 400);
    QVERIFY(fitted.startsWith("Missing: /start-"));
    QVERIFY(fitted.endsWith("-end.iso\nNext line."));
    QVERIFY(metrics.horizontalAdvance(fitted.section('\n', 0, 0).mid(9)) <= 400);
  }

  // A box opens above its owner, even when no window of the program is active: a
  // window that stays on top would cover a box that belongs to no window.
  void aBoxBelongsToTheWindowOnTop() {
    QWidget plain, onTop;
    onTop.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    plain.show();
    onTop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&onTop));
    QApplication::setActiveWindow(nullptr);
    qv::QtDialogs dialogs;
    QWidget* owner = nullptr;
    bool activeNone = false;
    whenModal<QMessageBox>([&](QMessageBox& box) {
      owner = box.parentWidget();
      box.buttons().first()->click();
    });
    activeNone = QApplication::activeWindow() == nullptr;
    dialogs.show({qv::MsgType::Information, "Ossaline", "Done.", qv::mbOK});
    if (activeNone) QCOMPARE(owner, &onTop);
    else QVERIFY(owner == QApplication::activeWindow() || owner == &onTop);
  }

  // A box that comes while no window is active (a playlist read just after its file
  // dialog closed) belongs to the program's window, not to a tool window beside it, and
  // has the keyboard at once: Return on its focus answers it.
  void aBoxMetWithNoActiveWindowBelongsToTheProgramWindow() {
    QWidget main;
    main.setWindowTitle("Main");
    main.setGeometry(300, 200, 400, 300);
    std::vector<std::unique_ptr<QWidget>> tools;
    for (int i = 0; i < 10; ++i) {
      tools.push_back(std::make_unique<QWidget>(&main, Qt::Tool));
      tools.back()->setGeometry(20 * i, 20, 100, 60);
    }
    main.show();
    for (auto& tool : tools) tool->show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QApplication::setActiveWindow(nullptr);
    qv::QtDialogs dialogs;
    QWidget* owner = nullptr;
    bool active = false;
    QString focus;
    whenModal<QMessageBox>([&](QMessageBox& box) {
      owner = box.parentWidget();
      active = QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; });
      QWidget* keys = QApplication::focusWidget();
      if (auto* button = qobject_cast<QPushButton*>(keys); button && keys->window() == &box) {
        focus = button->text();
        QTest::keyClick(keys, Qt::Key_Return);
      }
      if (box.isVisible()) box.buttons().first()->click();
    });
    QCOMPARE(dialogs.show({qv::MsgType::Information, "Ossaline", "Kestrava does not support this M3U file", qv::mbOK}),
             qv::MsgResult::OK);
    QCOMPARE(owner, &main);
    QVERIFY(active);
    QCOMPARE(focus, QStringLiteral("OK"));
  }

  // A file name that looks like markup is shown as it stands: an image source naming a
  // pipe would block the painter for good (the test's time-out catches that).
  void aBoxShowsOutsideTextAsItStands() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString text = QStringLiteral("Cannot open <img src=\"%1\"><b>x</b>.mp3").arg(fifo);
    qv::QtDialogs dialogs;
    dialogs.notify({qv::MsgType::Error, "Error", text, qv::mbOK});
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = QApplication::topLevelWidgets().isEmpty() ? nullptr : [] {
                   for (QWidget* w : QApplication::topLevelWidgets())
                     if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
                   return static_cast<QMessageBox*>(nullptr);
                 }()));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(!box->grab().isNull());
    // As it stands, markup and all; a temporary folder's name too wide for the box gives
    // way in its middle.
    const QString shown = box->text();
    QVERIFY2(shown == text || (shown.startsWith("Cannot open <img src=\"/") && shown.endsWith("/fifo\"><b>x</b>.mp3") &&
                               shown.contains(QChar(0x2026))),
             qPrintable(shown));
    box->close();

    bool plain = false;
    pressWhenShownPlain("OK", &plain);
    QCOMPARE(dialogs.show({qv::MsgType::Warning, "Warning", text, qv::mbOK}), qv::MsgResult::OK);
    QVERIFY(plain);
  }

  void aBoxFromTheGuiThread() {
    qv::QtDialogs dialogs;
    QString caption, text;
    QMessageBox::Icon icon{};
    QStringList buttons;
    pressWhenShown("&No", &caption, &text, &icon, &buttons);
    const auto answer = dialogs.show({qv::MsgType::Confirmation, "Confirm", "Are you sure you want to cancel?", qv::mbYesNo});
    QCOMPARE(answer, qv::MsgResult::No);
    QCOMPARE(caption, QStringLiteral("Confirm"));
    QCOMPARE(text, QStringLiteral("Are you sure you want to cancel?"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(buttons.size(), 2);
  }

  void aBoxFromAWorkerRunsOnTheGuiThreadAndBlocksTheWorker() {
    qv::QtDialogs dialogs;
    QString caption, text;
    QMessageBox::Icon icon{};
    QStringList buttons;
    pressWhenShown("OK", &caption, &text, &icon, &buttons);
    qv::MsgResult answer = qv::MsgResult::None;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      answer = dialogs.show({qv::MsgType::Error, "Error", "Operation has timed out", qv::mbOK});
      done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    worker.join();
    QCOMPARE(answer, qv::MsgResult::OK);
    QCOMPARE(text, QStringLiteral("Operation has timed out"));
    QCOMPARE(icon, QMessageBox::Critical);
  }

  // A box belongs to the window in front (the modal one first, else the active one, else
  // a shown window of the program) and opens centred on it; its text is never markup.
  void aBoxBelongsToTheWindowInFrontAndShowsPlainText() {
    qv::QtDialogs dialogs;
    QWidget main;
    main.setGeometry(300, 200, 400, 300);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    {
      QWidget* owner = nullptr;
      Qt::TextFormat format = Qt::AutoText;
      QPoint centre;
      whenModal<QMessageBox>([&](QMessageBox& box) {
        owner = box.parentWidget();
        format = box.textFormat();
        centre = box.geometry().center();
        box.buttons().first()->click();
      });
      dialogs.show({qv::MsgType::Error, "Error", "<b>Song &amp; Dance</b>.mp3", qv::mbOK});
      QCOMPARE(owner, &main);
      QCOMPARE(format, Qt::PlainText);
      QVERIFY2((centre - main.geometry().center()).manhattanLength() < 40, qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));
    }
  }

  // A box whose only button is OK: Escape answers OK, its title bar Cancel.
  void anOkBoxClosedByEscapeOrItsTitleBar() {
    qv::QtDialogs dialogs;
    for (const bool titleBar : {false, true}) {
      whenModal<QMessageBox>([&](QMessageBox& box) {
        if (titleBar) box.close();
        else QTest::keyClick(&box, Qt::Key_Escape);
      });
      const auto answer = dialogs.show({qv::MsgType::Warning, "Warning", "Please remove some tracks-", qv::mbOK});
      QCOMPARE(answer, titleBar ? qv::MsgResult::Cancel : qv::MsgResult::OK);
    }
  }
};

QV_QTEST_MAIN(QtDialogsTest)
#include "qtdialogs_test.moc"
