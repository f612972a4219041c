// The real message boxes: shown on the GUI thread whichever thread asks, with the
// caption, text, icon and buttons asked for, and the chosen button returned.
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>
#include <thread>

#include "platform/dialogs/qtdialogs.h"
#include "tests/support/qtest_main.h"

namespace {

// Presses the button with the given text on the next box that opens.
void pressWhenShown(const QString& buttonText, QString* seenCaption, QString* seenText,
                    QMessageBox::Icon* seenIcon, QStringList* seenButtons) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer->stop();
    timer->deleteLater();
    *seenCaption = box->windowTitle();
    *seenText = box->text();
    *seenIcon = box->icon();
    for (QAbstractButton* b : box->buttons()) seenButtons->append(b->text());
    for (QAbstractButton* b : box->buttons())
      if (b->text() == buttonText) b->click();
  });
  timer->start(10);
}

// Paints the next box (its text must be plain), then presses the button.
void pressWhenShownPlain(const QString& buttonText, bool* plain) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer->stop();
    timer->deleteLater();
    *plain = box->textFormat() == Qt::PlainText;
    box->grab();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == buttonText) b->click();
  });
  timer->start(10);
}
}  // namespace

class QtDialogsTest : public QObject {
  Q_OBJECT
 private slots:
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
    QCOMPARE(box->text(), text);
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

  // A box whose only button is OK: Escape answers OK, its title bar Cancel.
  void anOkBoxClosedByEscapeOrItsTitleBar() {
    qv::QtDialogs dialogs;
    for (const bool titleBar : {false, true}) {
      QTimer timer;
      QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer.stop();
        if (titleBar) box->close();
        else QTest::keyClick(box, Qt::Key_Escape);
      });
      timer.start(10);
      const auto answer = dialogs.show({qv::MsgType::Warning, "Warning", "Please remove some tracks-", qv::mbOK});
      QCOMPARE(answer, titleBar ? qv::MsgResult::Cancel : qv::MsgResult::OK);
    }
  }
};

QV_QTEST_MAIN(QtDialogsTest)
#include "qtdialogs_test.moc"
