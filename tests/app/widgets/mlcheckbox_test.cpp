// The check box with its square left, right, above or below the caption.
#include <QSignalSpy>

#include "app/widgets/mlcheckbox.h"
#include "tests/support/qtest_main.h"

class MLCheckBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void defaultIsAPlainCheckBox() {
    TMLCheckBox box("On/Off");
    box.resize(80, 20);
    QCOMPARE(box.Alignment(), TMLCheckBox::baLeftButton);
    QCOMPARE(box.HTextAlignment(), TMLCheckBox::taLeftJustify);
    QCOMPARE(box.VTextAlignment(), TMLCheckBox::vtaTop);
    QVERIFY(!box.WordWrap());
    QVERIFY(!box.OwnerDrawn());
    QCOMPARE(box.CheckRect().topLeft(), QPoint(0, 0));
    QVERIFY(box.CaptionRect().left() >= 16);
    QCOMPARE(box.CaptionRect().top(), 0);
  }

  void rightButtonPutsTheSquareRightOfTheCaption() {
    TMLCheckBox box("On/Off");
    box.resize(80, 20);
    box.setAlignment(TMLCheckBox::baRightButton);
    QVERIFY(!box.OwnerDrawn());
    QCOMPARE(box.CheckRect().left(), 79 - 14);
    QVERIFY(box.CaptionRect().right() < box.CheckRect().left());
  }

  void topButtonCentred() {
    TMLCheckBox box("On/Off");
    box.resize(81, 50);
    box.setAlignment(TMLCheckBox::baTopButton);
    box.setHTextAlignment(TMLCheckBox::taCenter);
    QVERIFY(box.OwnerDrawn());
    QCOMPARE(box.CheckRect(), QRect((80 + 1) / 2 - 7, 0, 13, 13));
    QCOMPARE(box.CaptionRect().top(), 16);
    const QRect c = box.CaptionRect();
    QVERIFY(qAbs((c.left() + c.right()) / 2 - 40) <= 1);
  }

  void bottomButtonWithVerticalCentre() {
    TMLCheckBox box("On/Off");
    box.resize(80, 60);
    box.setAlignment(TMLCheckBox::baBottomButton);
    box.setVTextAlignment(TMLCheckBox::vtaCenter);
    QCOMPARE(box.CheckRect().top(), 59 - 14);
    const QRect c = box.CaptionRect();
    // Centred in the area from 1 to 59 - 16.
    const int areaTop = 1, areaBottom = 59 - 16;
    QVERIFY(qAbs((c.top() - areaTop) - (areaBottom - c.bottom())) <= 1);
  }

  void wordWrapBreaksALongCaption() {
    TMLCheckBox box("a caption much wider than the control it sits on");
    box.resize(90, 80);
    box.setAlignment(TMLCheckBox::baTopButton);
    const int oneLine = box.CaptionRect().height();
    box.setWordWrap(true);
    QVERIFY(box.CaptionRect().height() >= 2 * oneLine);
    QVERIFY(box.CaptionRect().width() <= 90);
  }

  void paintsInEveryStateWithoutTrouble() {
    for (auto align : {TMLCheckBox::baLeftButton, TMLCheckBox::baRightButton, TMLCheckBox::baTopButton,
                       TMLCheckBox::baBottomButton}) {
      TMLCheckBox box("On/Off");
      box.resize(60, 40);
      box.setAlignment(align);
      box.setChecked(true);
      box.setEnabled(false);
      const QImage image = box.grab().toImage();
      QVERIFY(!image.isNull());
    }
  }

  void doubleClickIsTwoClicks() {
    TMLCheckBox box("On/Off");
    box.resize(60, 40);
    box.setAlignment(TMLCheckBox::baTopButton);
    QSignalSpy clicks(&box, &QCheckBox::clicked);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseDClick(&box, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(clicks.count(), 2);
    QVERIFY(!box.isChecked());
  }
};

QV_QTEST_MAIN(MLCheckBoxTest)
#include "mlcheckbox_test.moc"
