// The real message boxes: shown on the GUI thread whichever thread asks, with the
// caption, text, icon and buttons asked for, and the chosen button returned.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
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

}  // namespace

class QtDialogsTest : public QObject {
  Q_OBJECT
 private slots:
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
      auto* timer = new QTimer;
      QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        owner = box->parentWidget();
        format = box->textFormat();
        centre = box->geometry().center();
        box->buttons().first()->click();
      });
      timer->start(10);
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
