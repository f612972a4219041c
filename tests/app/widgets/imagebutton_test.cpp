// The image button: which picture it shows after each pointer action, that it always
// has the size of that picture, and what it reports.
#include <QAccessible>
#include <QEnterEvent>
#include <QSignalSpy>

#include "app/widgets/imagebutton.h"
#include "tests/support/accessibility.h"
#include "tests/support/qtest_main.h"

namespace {

// Each picture has its own colour and size, so a grab tells which one is shown.
struct Picture {
  const char* name;
  QColor colour;
  QSize size;
};
const Picture kBitmap{"Bitmap", QColor(200, 30, 30), QSize(40, 20)};
const Picture kOver{"BitmapOver", QColor(30, 200, 30), QSize(44, 22)};
const Picture kDown{"BitmapDown", QColor(30, 30, 200), QSize(30, 25)};
const Picture kUp{"BitmapUp", QColor(220, 220, 40), QSize(36, 18)};
const Picture kDisabled{"BitmapDisabled", QColor(128, 128, 128), QSize(20, 20)};

QPixmap make(const Picture& p) {
  QPixmap pixmap(p.size);
  pixmap.fill(p.colour);
  return pixmap;
}

// The name of the picture the button shows, judged from what it paints and its size.
QString shown(TImageButton& button) {
  const QImage image = button.grab().toImage();
  for (const Picture* p : {&kBitmap, &kOver, &kDown, &kUp, &kDisabled}) {
    if (image.pixelColor(image.width() / 2, image.height() / 2) == p->colour) {
      if (button.size() != p->size)
        return QStringLiteral("%1 at the wrong size %2x%3").arg(p->name).arg(button.width()).arg(button.height());
      return QString::fromLatin1(p->name);
    }
  }
  return QStringLiteral("none");
}

void enter(QWidget& w) {
  QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w.mapToGlobal(QPointF(2, 2)));
  QCoreApplication::sendEvent(&w, &e);
}

void leave(QWidget& w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(&w, &e);
}

// Runs a comma-separated script of pointer actions on the button.
void play(TImageButton& button, const QString& script) {
  for (const QString& step : script.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (step == QLatin1String("enter")) {
      enter(button);
    } else if (step == QLatin1String("leave")) {
      leave(button);
    } else if (step == QLatin1String("press")) {
      QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3));
    } else if (step == QLatin1String("release")) {
      QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(3, 3));
    } else if (step == QLatin1String("releaseOutside")) {
      QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(-20, -20));
    } else if (step == QLatin1String("disable")) {
      button.setEnabled(false);
    } else if (step == QLatin1String("enable")) {
      button.setEnabled(true);
    } else {
      QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
  }
}

}  // namespace

class ImageButtonTest : public QObject {
  Q_OBJECT
 private slots:
  void newButtonIsFiftySquareAndShowsHints() {
    TImageButton button;
    QCOMPARE(button.size(), QSize(50, 50));
    QVERIFY(button.ShowHint());
  }

  void settingBitmapSizesTheButton() {
    TImageButton button;
    button.setBitmap(make(kBitmap));
    QCOMPARE(shown(button), QStringLiteral("Bitmap"));
  }

  void pictureAfterActions_data() {
    QTest::addColumn<QString>("pictures");  // which of the optional pictures the button has
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("only down: press") << "Down" << "enter,press" << "BitmapDown";
    QTest::newRow("only down: press then leave") << "Down" << "enter,press,leave" << "Bitmap";
    QTest::newRow("only down: release inside shows Bitmap") << "Down" << "enter,press,release" << "Bitmap";
    QTest::newRow("over: enter") << "Over" << "enter" << "BitmapOver";
    QTest::newRow("over: enter, leave") << "Over" << "enter,leave" << "Bitmap";
    QTest::newRow("over and down: release inside shows Over") << "Over,Down" << "enter,press,release" << "BitmapOver";
    QTest::newRow("up: release inside") << "Down,Up" << "enter,press,release" << "BitmapUp";
    QTest::newRow("up: release outside") << "Down,Up" << "enter,press,releaseOutside" << "Bitmap";
    QTest::newRow("up stays for later repaints") << "Down,Up" << "enter,press,release,disable,enable" << "BitmapUp";
    QTest::newRow("disabled without picture shows current") << "Down" << "enter,press,disable" << "BitmapDown";
    QTest::newRow("disabled without picture at rest") << "" << "disable" << "Bitmap";
    QTest::newRow("disabled picture") << "Down,Disabled" << "disable" << "BitmapDisabled";
    QTest::newRow("disabled picture, enabled again") << "Down,Disabled" << "enter,press,disable,enable" << "BitmapDown";
    QTest::newRow("disabled ignores press") << "Down" << "disable,press" << "Bitmap";
    QTest::newRow("disabled ignores enter") << "Over" << "disable,enter,enable" << "Bitmap";
  }

  void pictureAfterActions() {
    QFETCH(QString, pictures);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    TImageButton button;
    button.setBitmap(make(kBitmap));
    const QStringList has = pictures.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (has.contains(QLatin1String("Over"))) button.setBitmapOver(make(kOver));
    if (has.contains(QLatin1String("Down"))) button.setBitmapDown(make(kDown));
    if (has.contains(QLatin1String("Up"))) button.setBitmapUp(make(kUp));
    if (has.contains(QLatin1String("Disabled"))) button.setBitmapDisabled(make(kDisabled));
    play(button, script);
    QCOMPARE(shown(button), expected);
  }

  void clickAndMouseReports() {
    TImageButton button;
    button.setBitmap(make(kBitmap));
    QSignalSpy clicks(&button, &TImageButton::OnClick);
    QSignalSpy downs(&button, &TImageButton::OnMouseDown);
    QSignalSpy ups(&button, &TImageButton::OnMouseUp);

    QTest::mousePress(&button, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 7));
    QCOMPARE(downs.count(), 1);
    QCOMPARE(downs[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(downs[0][1].value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
    QCOMPARE(downs[0][2].toPoint(), QPoint(5, 7));
    QCOMPARE(clicks.count(), 0);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(6, 8));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(ups.count(), 1);
    QCOMPARE(ups[0][2].toPoint(), QPoint(6, 8));

    // Released away from the button: no click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 7));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(-30, 5));
    QCOMPARE(clicks.count(), 1);

    // A disabled button neither clicks nor reports.
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 7));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(downs.count(), 2);
    // Right button presses are not the button's business.
    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::RightButton, {}, QPoint(5, 7));
    QCOMPARE(downs.count(), 2);
    QCOMPARE(clicks.count(), 1);
  }

  // To a screen reader the button is a push button, named by its hint when it has no
  // name of its own; the reader's press clicks it, as long as the button is enabled.
  void screenReaderPressesIt() {
    TImageButton button;
    button.setBitmap(make(kBitmap));
    button.setToolTip(QStringLiteral("Play"));
    QSignalSpy clicks(&button, &TImageButton::OnClick);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&button);
    QCOMPARE(reader->role(), QAccessible::Button);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Play"));
    QVERIFY(qv::test::pressAsReader(&button));
    QCOMPARE(clicks.count(), 1);
    button.setEnabled(false);
    QVERIFY(!qv::test::pressAsReader(&button));
    QCOMPARE(clicks.count(), 1);
  }

  void enterAndLeaveOnlySwapPictures() {
    TImageButton button;
    button.setBitmap(make(kBitmap));
    button.setBitmapOver(make(kOver));
    QSignalSpy entered(&button, &TImageButton::OnMouseEnter);
    QSignalSpy left(&button, &TImageButton::OnMouseLeave);
    enter(button);
    leave(button);
    QCOMPARE(entered.count(), 0);
    QCOMPARE(left.count(), 0);
  }

  void hintFollowsShowHint_data() {
    QTest::addColumn<bool>("showHint");
    QTest::addColumn<bool>("parentShowHint");
    QTest::addColumn<QVariant>("parentProperty");
    QTest::addColumn<bool>("expected");
    QTest::newRow("own: on") << true << false << QVariant() << true;
    QTest::newRow("own: off") << false << false << QVariant() << false;
    QTest::newRow("parent says off") << true << true << QVariant(false) << false;
    QTest::newRow("parent says on") << false << true << QVariant(true) << true;
    QTest::newRow("parent silent") << false << true << QVariant() << false;
  }

  void hintFollowsShowHint() {
    QFETCH(bool, showHint);
    QFETCH(bool, parentShowHint);
    QFETCH(QVariant, parentProperty);
    QFETCH(bool, expected);
    QWidget parent;
    if (parentProperty.isValid()) parent.setProperty("ShowHint", parentProperty);
    auto* button = new TImageButton(&parent);
    button->setToolTip(QStringLiteral("Play"));
    button->setShowHint(showHint);
    button->setParentShowHint(parentShowHint);
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(button, &help);
    // The widget accepts a tool tip event it shows; a suppressed one stays ignored.
    QCOMPARE(help.isAccepted(), expected);
  }
};

QV_QTEST_MAIN(ImageButtonTest)
#include "imagebutton_test.moc"
