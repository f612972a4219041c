// The small picture button: pictures for inside, outside and pressed, and the mouse
// data its notifications carry.
#include <QAccessible>
#include <QEnterEvent>
#include <QSignalSpy>

#include "app/widgets/imgbtn.h"
#include "tests/support/accessibility.h"
#include "tests/support/qtest_main.h"

Q_DECLARE_METATYPE(TMouseMessage)

namespace {

QPixmap filled(QColor colour) {
  QPixmap pixmap(16, 12);
  pixmap.fill(colour);
  return pixmap;
}

const QColor kRest(10, 10, 10);
const QColor kUp(0, 200, 0);
const QColor kDown(0, 0, 200);

void enter(QWidget& w, QPoint at) {
  QEnterEvent e(at, at, w.mapToGlobal(QPointF(at)));
  QCoreApplication::sendEvent(&w, &e);
}

void leave(QWidget& w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(&w, &e);
}

QColor shownColour(const TImgBtn& button) {
  return button.Picture().toImage().pixelColor(1, 1);
}

}  // namespace

class ImgBtnTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { qRegisterMetaType<TMouseMessage>(); }

  void settingPicShowsItOthersAreOnlyStored() {
    TImgBtn button;
    button.setPic(filled(kRest));
    button.setPicUp(filled(kUp));
    button.setPicDown(filled(kDown));
    QCOMPARE(shownColour(button), kRest);
    QVERIFY(!button.MouseInside());
    QVERIFY(!button.LeftPressed());
  }

  void enterPressReleaseLeave() {
    TImgBtn button;
    button.resize(16, 12);
    button.setPic(filled(kRest));
    button.setPicUp(filled(kUp));
    button.setPicDown(filled(kDown));
    QSignalSpy entered(&button, &TImgBtn::OnMouseEnter);
    QSignalSpy left(&button, &TImgBtn::OnMouseLeave);
    QSignalSpy downs(&button, &TImgBtn::OnMouseDown);
    QSignalSpy ups(&button, &TImgBtn::OnMouseUp);
    QSignalSpy clicks(&button, &TImgBtn::OnClick);

    enter(button, QPoint(4, 5));
    QVERIFY(button.MouseInside());
    QCOMPARE(shownColour(button), kUp);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(entered[0][0].value<TMouseMessage>().pos, QPoint(4, 5));

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 2));
    QVERIFY(button.LeftPressed());
    QCOMPARE(shownColour(button), kDown);
    QCOMPARE(downs.count(), 1);
    const auto down = downs[0][0].value<TMouseMessage>();
    QCOMPARE(down.type, QEvent::MouseButtonPress);
    QCOMPARE(down.button, Qt::LeftButton);
    QCOMPARE(down.pos, QPoint(3, 2));

    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(6, 7));
    QVERIFY(!button.LeftPressed());
    QCOMPARE(shownColour(button), kUp);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(ups.count(), 1);
    const auto up = ups[0][0].value<TMouseMessage>();
    QCOMPARE(up.type, QEvent::MouseButtonRelease);
    QCOMPARE(up.button, Qt::LeftButton);
    QCOMPARE(up.pos, QPoint(6, 7));

    leave(button);
    QVERIFY(!button.MouseInside());
    QCOMPARE(shownColour(button), kRest);
    QCOMPARE(left.count(), 1);
    QCOMPARE(left[0][0].value<TMouseMessage>().type, QEvent::Leave);
  }

  void pressedWhileOutside() {
    TImgBtn button;
    button.setPic(filled(kRest));
    button.setPicUp(filled(kUp));
    button.setPicDown(filled(kDown));
    // Pressed without the pointer inside: the picture stays; coming back in shows PicDown.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 2));
    QCOMPARE(shownColour(button), kRest);
    enter(button, QPoint(1, 1));
    QCOMPARE(shownColour(button), kDown);
    leave(button);
    QCOMPARE(shownColour(button), kRest);
    // Released outside: still the resting picture.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(-10, -10));
    QCOMPARE(shownColour(button), kRest);
    enter(button, QPoint(1, 1));
    QCOMPARE(shownColour(button), kUp);
  }

  void unsupportedIgnoresThePointer() {
    TImgBtn button;
    button.setPic(filled(kRest));
    button.setPicUp(filled(kUp));
    button.setPicDown(filled(kDown));
    button.setSupported(false);
    QSignalSpy entered(&button, &TImgBtn::OnMouseEnter);
    QSignalSpy downs(&button, &TImgBtn::OnMouseDown);
    enter(button, QPoint(1, 1));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 2));
    QCOMPARE(shownColour(button), kRest);
    QVERIFY(!button.MouseInside());
    QCOMPARE(entered.count(), 0);
    QCOMPARE(downs.count(), 0);
  }

  // To a screen reader it is a push button named by its hint; the reader's press clicks it.
  void screenReaderPressesIt() {
    TImgBtn button;
    button.setPic(filled(kRest));
    button.setToolTip(QStringLiteral("IDE Volume"));
    QSignalSpy clicks(&button, &TImgBtn::OnClick);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&button);
    QCOMPARE(reader->role(), QAccessible::Button);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("IDE Volume"));
    QVERIFY(qv::test::pressAsReader(&button));
    QCOMPARE(clicks.count(), 1);
  }

  void paintsTheShownPicture() {
    TImgBtn button;
    button.resize(16, 12);
    button.setPic(filled(kRest));
    button.setPicUp(filled(kUp));
    enter(button, QPoint(1, 1));
    QCOMPARE(button.grab().toImage().pixelColor(8, 6), kUp);
  }
};

QV_QTEST_MAIN(ImgBtnTest)
#include "imgbtn_test.moc"
