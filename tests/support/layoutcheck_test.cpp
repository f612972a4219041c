// The layout check itself: each kind of fault is found, and a tidy window has none.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QHeaderView>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "tests/support/layoutcheck.h"
#include "tests/support/qtest_main.h"

// Each private slot is one test case; a slot whose name ends in _data supplies the rows for the
// slot of the same name without it, as QtTest does.
class LayoutCheckTest : public QObject {
  Q_OBJECT

 private:
  // Puts one fault on each line, so a failed check prints every fault readably.
  static QString joined(const QStringList& l) { return l.join(QLatin1Char('\n')); }

 private slots:
  // Every control here gets its size from a QVBoxLayout, which gives each one the room its size
  // hint asks for. The check must then find nothing, including the word-wrapped label, whose
  // needed height comes from heightForWidth.
  void tidyWindowHasNoFaults() {
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    lay->addWidget(new QLabel(QStringLiteral("Sample Rate"), &w));
    lay->addWidget(new QCheckBox(QStringLiteral("Write VBR Header"), &w));
    lay->addWidget(new QRadioButton(QStringLiteral("Copyright"), &w));
    lay->addWidget(new QPushButton(QStringLiteral("Push button to assign digit"), &w));
    auto* wrapped = new QLabel(QStringLiteral("a long caption that wraps over lines"), &w);
    wrapped->setWordWrap(true);
    lay->addWidget(wrapped);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList faults = qv::test::layoutFaults(&w);
    QVERIFY2(faults.isEmpty(), qPrintable(joined(faults)));
  }

  // `kind` names the control built to fail, and `expect` is the text that its single fault must
  // contain.
  void findsEachFault_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expect");
    QTest::newRow("label cut") << "label" << "caption cut by";
    QTest::newRow("check box cut") << "check" << "caption cut by";
    QTest::newRow("radio cut") << "radio" << "caption cut by";
    QTest::newRow("push button cut") << "push" << "caption cut by";
    QTest::newRow("drop-down placeholder cut") << "combo" << "caption cut by";
    QTest::newRow("wrapped label too low") << "wrapped" << "caption cut by";
    QTest::newRow("siblings overlap") << "overlap" << "overlap by 16x";
    QTest::newRow("outside parent") << "outside" << "outside its parent";
  }

  void findsEachFault() {
    QFETCH(QString, kind);
    QFETCH(QString, expect);
    QWidget w;
    w.resize(400, 300);
    const QString text = QStringLiteral("Sample Rate of the file");
    QWidget* c = nullptr;
    if (kind == "label") c = new QLabel(text, &w);
    if (kind == "check") c = new QCheckBox(text, &w);
    if (kind == "radio") c = new QRadioButton(text, &w);
    if (kind == "push") c = new QPushButton(text, &w);
    if (kind == "combo") {
      auto* box = new QComboBox(&w);
      box->addItems({QStringLiteral("44100")});
      box->setPlaceholderText(text);
      box->setCurrentIndex(-1);
      c = box;
    }
    if (kind == "wrapped") {
      auto* l = new QLabel(text + text + text, &w);
      l->setWordWrap(true);
      c = l;
    }
    if (c) {
      // The width of "Sample Rat" is one letter short of the first word alone, so no control can
      // show the whole 23-character text. The wrapped label, holding three copies of that text at
      // this width, needs more than 20 px of height. The drop-down has its index set to -1, so it
      // shows the placeholder.
      c->setGeometry(10, 10, c->fontMetrics().horizontalAdvance(QStringLiteral("Sample Rat")), 20);
    } else if (kind == "overlap") {
      auto* a = new QCheckBox(QStringLiteral("A"), &w);
      auto* b = new QCheckBox(QStringLiteral("B"), &w);
      a->setGeometry(10, 10, 100, 20);
      // a covers x 10..109 and b starts at 94, so they share 109 - 94 + 1 = 16 columns over the 20
      // px height: "overlap by 16x20".
      b->setGeometry(94, 10, 100, 20);
    } else if (kind == "outside") {
      auto* box = new QWidget(&w);
      box->setGeometry(0, 0, 100, 100);
      auto* l = new QLabel(QStringLiteral("x"), box);
      l->setObjectName(QStringLiteral("stray"));
      // The label reaches x 129 inside a 100-px-wide box. It is named "stray" so that the
      // allowance below can excuse it by name.
      l->setGeometry(90, 10, 40, 20);
    }
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList faults = qv::test::layoutFaults(&w);
    // Exactly one fault is expected, because the check looks only at children, never at the window
    // itself, and every other control built here fits.
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults.first().contains(expect), qPrintable(faults.first()));
    if (kind == "outside") {
      qv::test::LayoutAllowances allow;
      allow.mayLeaveParent << QStringLiteral("stray");
      QVERIFY(qv::test::layoutFaults(&w, allow).isEmpty());
    }
  }

  // At 30 px, section 1 is narrower than the header's own size hint for "Start Sector", while 200
  // px is enough for "Track". Resizing the section to that hint must clear the fault.
  void headerSectionsMustFit() {
    QTreeWidget tree;
    tree.setHeaderLabels({QStringLiteral("Track"), QStringLiteral("Start Sector")});
    tree.header()->setStretchLastSection(false);
    tree.header()->resizeSection(0, 200);
    tree.header()->resizeSection(1, 30);
    tree.resize(300, 200);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QStringList faults = qv::test::layoutFaults(&tree);
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults.first().contains("Start Sector"), qPrintable(faults.first()));
    tree.header()->resizeSection(1, tree.header()->sectionSizeHint(1));
    faults = qv::test::layoutFaults(&tree);
    QVERIFY2(faults.isEmpty(), qPrintable(joined(faults)));
  }

  // Cells are read one by one: a cut text needs its whole self as a tip, an editable
  // row must hold the editor it opens, and the columns must fit the view.
  void itemViewsAreReadCellByCell() {
    QWidget w;
    auto* view = new QTreeWidget(&w);
    QTreeWidget& tree = *view;
    tree.setObjectName(QStringLiteral("tree"));
    tree.setColumnCount(2);
    tree.setHeaderHidden(true);
    tree.header()->setStretchLastSection(false);
    tree.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree.setUniformRowHeights(true);
    // The header is hidden, so it is not counted and adds no fault of its own. The cell text is
    // then the only thing checked.
    auto* cut = new QTreeWidgetItem(&tree, {QStringLiteral("Primary Explorer Folder"), QStringLiteral("x")});
    w.resize(220, 140);
    tree.setGeometry(10, 10, 200, 120);
    // Column 0 is only as wide as "Primary", so "Primary Explorer Folder" is cut. Column 1, at 40
    // px, holds "x".
    tree.header()->resizeSection(0, tree.fontMetrics().horizontalAdvance(QStringLiteral("Primary")));
    tree.header()->resizeSection(1, 40);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList faults = qv::test::layoutFaults(&w);
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults.first().contains("text cut by") && faults.first().contains("Primary Explorer"), qPrintable(joined(faults)));
    // A tip equal to the whole text excuses the cut, since the check compares the tool-tip role
    // with the display text.
    cut->setToolTip(0, cut->text(0));
    QVERIFY2(qv::test::layoutFaults(&w).isEmpty(), qPrintable(joined(qv::test::layoutFaults(&w))));

    // An editable value in a row lower than its editor.
    cut->setFlags(cut->flags() | Qt::ItemIsEditable);
    // A 6-pixel font and a 6-pixel item height make the row lower than the minimum height of the
    // editor the delegate creates. QTreeWidget's edit triggers are not NoEditTriggers, so editable
    // cells are checked.
    QFont tiny = tree.font();
    tiny.setPixelSize(6);
    tree.setFont(tiny);
    tree.setStyleSheet(QStringLiteral("QTreeView::item { height: 6px; }"));
    faults = qv::test::layoutFaults(&w);
    QVERIFY2(!faults.isEmpty() && faults.first().contains("high for its"), qPrintable(joined(faults)));
    // The style, font and flag are put back, so that the next check sees only the sideways fault.
    tree.setStyleSheet(QString());
    tree.setFont(QFont());
    cut->setFlags(cut->flags() & ~Qt::ItemIsEditable);

    // Columns wider than the view.
    tree.header()->resizeSection(1, 400);
    // Section 1 at 400 px makes the header longer than the viewport of a 200-px view. The
    // allowance clears this by the object name "tree".
    faults = qv::test::layoutFaults(&w);
    QVERIFY2(faults.size() == 1 && faults.first().contains("scrolling sideways"), qPrintable(joined(faults)));
    qv::test::LayoutAllowances allow;
    allow.mayScrollSideways << QStringLiteral("tree");
    QVERIFY(qv::test::layoutFaults(&w, allow).isEmpty());
  }

  // Two captions on one line with less than two blanks between them read as one.
  void captionsMustNotRunTogether() {
    QWidget w;
    w.resize(400, 100);
    auto* a = new QLabel(QStringLiteral("Save Mode 2 Data Tracks as"), &w);
    auto* b = new QLabel(QStringLiteral("Sub-channel"), &w);
    a->adjustSize();
    b->adjustSize();
    a->move(10, 10);
    // b starts 3 px past a's right edge, so the two drawn texts are nearer than two blanks and
    // read as one caption.
    b->move(a->geometry().right() + 3, 10);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList faults = qv::test::layoutFaults(&w);
    QVERIFY2(faults.size() == 1 && faults.first().contains("run together"), qPrintable(joined(faults)));
    // Three blanks' width past a's edge is more than the two blanks the check asks for.
    b->move(a->geometry().right() + 1 + 3 * a->fontMetrics().horizontalAdvance(QLatin1Char(' ')), 10);
    QVERIFY(qv::test::layoutFaults(&w).isEmpty());
    // Captions one above the other are apart whatever their sides.
    b->move(a->x(), a->geometry().bottom() + 4);
    // With b below a, the drawn rectangles share no line, so the check does not compare their
    // sides.
    QVERIFY(qv::test::layoutFaults(&w).isEmpty());
  }

  // Hidden label a is both cut and lying over b. It must still yield no fault, because only
  // controls visible within the window are counted.
  void hiddenControlsAreNotLookedAt() {
    QWidget w;
    w.resize(200, 100);
    auto* a = new QLabel(QStringLiteral("A long caption that is cut"), &w);
    a->setGeometry(0, 0, 20, 20);
    auto* b = new QLabel(QStringLiteral("B"), &w);
    b->setGeometry(0, 0, 20, 20);
    a->hide();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(qv::test::layoutFaults(&w).isEmpty());
  }

  void labelsMustBePlainText() {
    QWidget w;
    // The plain-text label is skipped. The link label keeps automatic format, so it is the one
    // fault until its name is allowed. No window is shown here, because this check does not need
    // one.
    auto* plain = new QLabel(QStringLiteral("<b>x</b>"), &w);
    plain->setTextFormat(Qt::PlainText);
    auto* link = new QLabel(QStringLiteral("<a href=\"x\">x</a>"), &w);
    link->setObjectName(QStringLiteral("link"));
    QCOMPARE(qv::test::markupLabels(&w).size(), 1);
    qv::test::LayoutAllowances allow;
    allow.mayShowMarkup << QStringLiteral("link");
    QVERIFY(qv::test::markupLabels(&w, allow).isEmpty());
  }

  // A window never shown yields a single "is not shown" fault and no other checks.
  void unshownWindowIsAFault() {
    QWidget w;
    QCOMPARE(qv::test::layoutFaults(&w).size(), 1);
  }
};

QV_QTEST_MAIN(LayoutCheckTest)
#include "layoutcheck_test.moc"
