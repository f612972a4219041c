// A read-only field as a screen reader reads it through Qt's accessibility interfaces:
// read only and not editable, its text, cursor and selection there to read, and each
// character where the field draws it, scrolled or not.
#include <QAccessible>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/dialogs/readonlyfield.h"
#include "tests/support/qtest_main.h"

class ReadOnlyFieldTest : public QObject {
  Q_OBJECT

 private slots:
  void readOnlyAndNotEditable() {
    QWidget w;
    auto* field = new QLineEdit(QStringLiteral("freedb.example.org:888"), &w);
    field->setAccessibleName(QStringLiteral("CDDB Server Address"));
    // Asked about before: the reader's question afterwards gets the field's new face.
    QVERIFY(QAccessible::queryAccessibleInterface(field)->state().editable);
    qv::ReadOnlyField(field);
    QVERIFY(field->isReadOnly());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().readOnly);
    QVERIFY(!iface->state().editable);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("CDDB Server Address"));
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("freedb.example.org:888"));
    // Every other line edit keeps Qt's own face.
    auto* typed = new QLineEdit(&w);
    QVERIFY(QAccessible::queryAccessibleInterface(typed)->state().editable);
    QVERIFY(!QAccessible::queryAccessibleInterface(typed)->state().readOnly);
  }

  void textCursorAndSelection() {
    QWidget w;
    auto* field = new QLineEdit(QStringLiteral("Around the corner"), &w);
    qv::ReadOnlyField(field);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(field)->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 17);
    QCOMPARE(text->text(7, 10), QStringLiteral("the"));
    text->setCursorPosition(4);
    QCOMPARE(field->cursorPosition(), 4);
    QCOMPARE(text->selectionCount(), 0);
    text->setSelection(0, 7, 10);
    QCOMPARE(field->selectedText(), QStringLiteral("the"));
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 7);
    QCOMPARE(end, 10);
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
  }

  // Characters lie left to right where the field draws them: the point in the middle of
  // each is read back as that character's place, whether the text fits or is scrolled to
  // its end.
  void charactersWhereTheyAreDrawn() {
    for (const QString& value : {QStringLiteral("MCAllen, TX USA"),
                                 QStringLiteral("a location far longer than the field is wide, scrolled")}) {
      QWidget w;
      auto* field = new QLineEdit(&w);
      (new QVBoxLayout(&w))->addWidget(field);
      w.resize(160, 40);
      qv::ReadOnlyField(field);
      field->setText(value);
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(field)->textInterface();
      const QRect shown(field->mapToGlobal(QPoint()), field->size());
      int previous = -1000000, checked = 0;
      for (int i = 0; i < value.size(); ++i) {
        const QRect at = text->characterRect(i);
        QVERIFY2(at.left() > previous, qPrintable(value + QString::number(i)));
        previous = at.left();
        if (!shown.contains(at)) continue;
        ++checked;
        const int offset = text->offsetAtPoint(at.center());
        QVERIFY2(offset == i || offset == i + 1, qPrintable(QStringLiteral("%1: %2 read back as %3").arg(value).arg(i).arg(offset)));
      }
      QVERIFY(checked >= 8);
    }
  }
};

QV_QTEST_MAIN(ReadOnlyFieldTest)
#include "readonlyfield_test.moc"
