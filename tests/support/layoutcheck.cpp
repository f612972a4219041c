#include "tests/support/layoutcheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <memory>

namespace qv::test {

namespace {

QString describe(const QWidget* w) {
  QString name = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(w))
    text = label->text();
  else if (auto* box = qobject_cast<const QComboBox*>(w))
    text = box->currentIndex() < 0 ? box->placeholderText() : box->currentText();
  else if (auto* button = qobject_cast<const QAbstractButton*>(w))
    text = button->text();
  QString s = QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), name);
  if (!text.isEmpty()) s += QStringLiteral(" \"%1\"").arg(text.left(40));
  const QRect g = w->geometry();
  s += QStringLiteral(" [%1,%2 %3x%4]").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
  return s;
}

// A control the check looks at: shown within the window and taking room.
bool counts(const QWidget* w, const QWidget* window) {
  return !w->isWindow() && w->isVisibleTo(window) && w->width() > 0 && w->height() > 0;
}

// Qt's own inner parts of a compound control (viewport, scroll-bar containers, spin-box
// editor) are placed by the control itself.
bool qtInternal(const QWidget* w) { return w->objectName().startsWith(QLatin1String("qt_")); }

// The content of a scroll area is larger than its viewport on purpose.
bool scrolledContent(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  return parent && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
         static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent;
}

int buttonShortfall(const QAbstractButton* button) {
  if (button->text().isEmpty()) return 0;
  QStyleOptionButton opt;
  opt.initFrom(button);
  opt.text = button->text();
  opt.icon = button->icon();
  opt.iconSize = button->iconSize();
  QStyle::SubElement contents;
  QStyle* style = button->style();
  const QFontMetrics fm = button->fontMetrics();
  int need = fm.size(Qt::TextShowMnemonic, button->text()).width();
  const bool qtOwn = button->metaObject()->superClass() == &QAbstractButton::staticMetaObject;
  if (!qtOwn && (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))) {
    // A check box of the project's that lays out and paints its own caption measures
    // it in its size hint.
    const int short_ = button->sizeHint().width() - button->width();
    return short_ > 0 ? short_ : 0;
  }
  if (qobject_cast<const QCheckBox*>(button)) {
    contents = QStyle::SE_CheckBoxContents;
  } else if (qobject_cast<const QRadioButton*>(button)) {
    contents = QStyle::SE_RadioButtonContents;
  } else if (auto* push = qobject_cast<const QPushButton*>(button)) {
    contents = QStyle::SE_PushButtonContents;
    if (push->isFlat()) opt.features |= QStyleOptionButton::Flat;
    if (push->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
    if (!opt.icon.isNull()) need += opt.iconSize.width() + 4;
  } else {
    return 0;  // tool buttons and the project's painted buttons size themselves
  }
  const QRect room = style->subElementRect(contents, &opt, button);
  int have = room.width();
  // Check boxes and radio buttons draw their text inside the contents rectangle after an
  // icon, when they have one.
  if (!qobject_cast<const QPushButton*>(button) && !opt.icon.isNull())
    have -= opt.iconSize.width() + 4;
  return need > have ? need - have : 0;
}

// A drop-down list that cannot be typed in shows its current item (or, with none, its
// placeholder) in the style's edit field.
int comboShortfall(const QComboBox* box) {
  if (box->isEditable()) return 0;
  const QString text = box->currentIndex() < 0 ? box->placeholderText() : box->currentText();
  if (text.isEmpty()) return 0;
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  opt.editable = false;
  opt.frame = box->hasFrame();
  opt.currentText = text;
  const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
  int need = box->fontMetrics().horizontalAdvance(text) + 2;  // the label is drawn one pixel in
  if (!box->itemIcon(box->currentIndex()).isNull()) need += box->iconSize().width() + 4;
  return need > field.width() ? need - field.width() : 0;
}

int labelShortfall(const QLabel* label) {
  if (label->text().isEmpty() || label->pixmap().isNull() == false) return 0;
  if (label->wordWrap()) {
    const int need = label->heightForWidth(label->width());
    return need > label->height() ? need - label->height() : 0;
  }
  const QSize need = label->sizeHint();
  const int wide = need.width() - label->width();
  const int tall = need.height() - label->height();
  return std::max({0, wide, tall});
}

// The sections of a header whose captions do not fit their width, by the style's measure.
void headerFaults(const QHeaderView* header, QStringList& faults) {
  if (header->orientation() != Qt::Horizontal || !header->model()) return;
  for (int logical = 0; logical < header->count(); ++logical) {
    if (header->isSectionHidden(logical)) continue;
    const QString text = header->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    if (text.isEmpty()) continue;
    // The header's own measure of the section's caption: text, margins, icon and sort mark.
    const int need = header->sectionSizeHint(logical);
    const int have = header->sectionSize(logical);
    if (need > have)
      faults << QStringLiteral("caption cut by %1 px: header section \"%2\" of %3")
                    .arg(need - have)
                    .arg(text, describe(header->parentWidget() ? header->parentWidget() : header));
  }
}

// The rows of an item view a user can reach by scrolling (a tree's expanded rows only),
// at most `limit` of them: enough to meet every kind of row a view shows.
QList<QModelIndex> reachableRows(const QAbstractItemView* view, int limit = 400) {
  QList<QModelIndex> rows;
  const QAbstractItemModel* model = view->model();
  if (auto* tree = qobject_cast<const QTreeView*>(view)) {
    for (QModelIndex i = model->index(0, 0, tree->rootIndex()); i.isValid() && rows.size() < limit; i = tree->indexBelow(i))
      rows << i;
    return rows;
  }
  auto* table = qobject_cast<const QTableView*>(view);
  for (int r = 0; r < model->rowCount(view->rootIndex()) && rows.size() < limit; ++r)
    if (!table || !table->isRowHidden(r)) rows << model->index(r, 0, view->rootIndex());
  return rows;
}

bool columnShown(const QAbstractItemView* view, int column) {
  if (auto* tree = qobject_cast<const QTreeView*>(view)) return !tree->isColumnHidden(column);
  if (auto* table = qobject_cast<const QTableView*>(view)) return !table->isColumnHidden(column);
  return column == 0;
}

// An item view's cells as the user reads and edits them: every text fits its cell (or
// the cell's tip gives the whole of it), every editable cell is tall enough for the
// editor it opens, an editor kept open fits its row, and the columns fit the view
// without scrolling sideways.
void itemViewFaults(const QAbstractItemView* view, const LayoutAllowances& allow, QStringList& faults) {
  const QAbstractItemModel* model = view->model();
  if (!model) return;
  const QString name = describe(view);
  const QHeaderView* header = nullptr;
  if (auto* tree = qobject_cast<const QTreeView*>(view)) header = tree->header();
  else if (auto* table = qobject_cast<const QTableView*>(view)) header = table->horizontalHeader();
  if (header && !allow.mayScrollSideways.contains(view->objectName()) && header->length() > view->viewport()->width())
    faults << QStringLiteral("columns need scrolling sideways: %1 px of columns in %2 px of %3")
                  .arg(header->length())
                  .arg(view->viewport()->width())
                  .arg(name);
  const bool editable = view->editTriggers() != QAbstractItemView::NoEditTriggers;
  auto* tree = qobject_cast<const QTreeView*>(view);
  for (const QModelIndex& first : reachableRows(view)) {
    const bool spanned = tree && tree->isFirstColumnSpanned(first.row(), first.parent());
    for (int column = 0; column < model->columnCount(first.parent()); ++column) {
      if (!columnShown(view, column) || (spanned && column > 0)) continue;
      const QModelIndex index = first.siblingAtColumn(column);
      const QRect cell = view->visualRect(index);
      if (cell.width() <= 0 || cell.height() <= 0) continue;
      QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
      QStyleOptionViewItem opt;
      opt.initFrom(view->viewport());
      opt.font = view->font();
      opt.fontMetrics = QFontMetrics(opt.font);
      opt.rect = cell;
      opt.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
      const QString where = QStringLiteral("row %1 column %2 of %3").arg(first.row()).arg(column).arg(name);
      if (QWidget* kept = view->indexWidget(index)) {
        if (kept->isVisibleTo(view) && kept->height() < kept->minimumSizeHint().height())
          faults << QStringLiteral("editor cut by %1 px: %2 in %3")
                        .arg(kept->minimumSizeHint().height() - kept->height())
                        .arg(describe(kept), where);
        continue;
      }
      const QString text = index.data(Qt::DisplayRole).toString();
      if (!text.isEmpty() && delegate) {
        const int need = delegate->sizeHint(opt, index).width();
        if (need > cell.width() && index.data(Qt::ToolTipRole).toString() != text)
          faults << QStringLiteral("text cut by %1 px without a tip: \"%2\" in %3").arg(need - cell.width()).arg(text.left(40), where);
      }
      if (editable && delegate && (index.flags() & Qt::ItemIsEditable)) {
        const std::unique_ptr<QWidget> editor(delegate->createEditor(view->viewport(), opt, index));
        if (editor && editor->minimumSizeHint().height() > cell.height())
          faults << QStringLiteral("row %1 px high for its %2 px editor: %3")
                        .arg(cell.height())
                        .arg(editor->minimumSizeHint().height())
                        .arg(where);
      }
    }
  }
}

// The part of a one-line label its text takes, in its parent's coordinates.
QRect drawnText(const QLabel* label) {
  const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  const int indent = label->indent() < 0 ? (label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0)
                                         : label->indent();
  QRect inner = room;
  if (label->alignment() & Qt::AlignLeft) inner.setLeft(inner.left() + indent);
  if (label->alignment() & Qt::AlignRight) inner.setRight(inner.right() - indent);
  const QRect text = label->style()->itemTextRect(label->fontMetrics(), inner, int(label->alignment()), label->isEnabled(),
                                                  label->text());
  return text.translated(label->pos());
}

// Captions side by side that read as one: two texts on one line nearer than two blanks
// ("Save Mode 2 Data Tracks as Sub-channel"). A caption ending in a colon leads its value.
void runTogetherFaults(const QList<const QWidget*>& kids, QStringList& faults) {
  QList<const QLabel*> labels;
  for (const QWidget* w : kids) {
    auto* label = qobject_cast<const QLabel*>(w);
    if (label && !label->text().isEmpty() && !label->wordWrap() && label->pixmap().isNull() && !label->text().contains(QLatin1Char('\n')))
      labels << label;
  }
  for (int i = 0; i < labels.size(); ++i)
    for (int j = 0; j < labels.size(); ++j) {
      if (i == j) continue;
      const QRect a = drawnText(labels[i]);
      const QRect b = drawnText(labels[j]);
      if (a.bottom() < b.top() || b.bottom() < a.top() || a.right() >= b.left()) continue;
      // A caption and the value it names ("Digital Clean: 0") are meant to read as one.
      if (labels[i]->text().trimmed().endsWith(QLatin1Char(':'))) continue;
      const int gap = b.left() - a.right() - 1;
      const int least = 2 * labels[i]->fontMetrics().horizontalAdvance(QLatin1Char(' '));
      if (gap < least)
        faults << QStringLiteral("texts run together (%1 px apart): %2 and %3").arg(gap).arg(describe(labels[i]), describe(labels[j]));
    }
}

void collect(const QWidget* parent, const QWidget* window, const LayoutAllowances& allow,
             QStringList& faults) {
  QList<const QWidget*> kids;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && counts(w, window)) kids << w;
  }
  const QRect inside = parent->rect();
  for (int i = 0; i < kids.size(); ++i) {
    const QWidget* a = kids[i];
    if (!qtInternal(a) && !scrolledContent(a) && !allow.mayLeaveParent.contains(a->objectName()) &&
        !inside.contains(a->geometry()))
      faults << QStringLiteral("outside its parent: %1 in %2").arg(describe(a), describe(parent));
    for (int j = i + 1; j < kids.size(); ++j) {
      const QWidget* b = kids[j];
      if (qtInternal(a) || qtInternal(b)) continue;
      if (allow.mayOverlap.contains(a->objectName()) || allow.mayOverlap.contains(b->objectName()))
        continue;
      const QRect both = a->geometry() & b->geometry();
      if (!both.isEmpty())
        faults << QStringLiteral("overlap by %1x%2 px: %3 and %4 in %5")
                      .arg(both.width())
                      .arg(both.height())
                      .arg(describe(a), describe(b), describe(parent));
    }
    if (auto* header = qobject_cast<const QHeaderView*>(a)) headerFaults(header, faults);
    if (auto* view = qobject_cast<const QAbstractItemView*>(a)) itemViewFaults(view, allow, faults);
    if (const int short_ = captionShortfall(a))
      faults << QStringLiteral("caption cut by %1 px: %2").arg(short_).arg(describe(a));
    collect(a, window, allow, faults);
  }
  runTogetherFaults(kids, faults);
}

}  // namespace

int captionShortfall(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return labelShortfall(label);
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return buttonShortfall(button);
  if (auto* box = qobject_cast<const QComboBox*>(control)) return comboShortfall(box);
  return 0;
}

QStringList markupLabels(const QWidget* window, const LayoutAllowances& allow) {
  QStringList faults;
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    if (qtInternal(label) || label->textFormat() == Qt::PlainText) continue;
    if (!label->pixmap().isNull() || !label->picture().isNull()) continue;  // a picture, no text
    if (allow.mayShowMarkup.contains(label->objectName())) continue;
    faults << QStringLiteral("takes its text for markup: %1").arg(describe(label));
  }
  return faults;
}

QStringList layoutFaults(const QWidget* window, const LayoutAllowances& allow) {
  QStringList faults;
  if (!window->isVisible()) {
    faults << QStringLiteral("window %1 is not shown").arg(describe(window));
    return faults;
  }
  collect(window, window, allow, faults);
  return faults;
}

QStringList showAndCheck(QWidget* window, const QString& name, const LayoutAllowances& allow) {
  window->show();
  if (!QTest::qWaitForWindowExposed(window)) return {name + QStringLiteral(": never shown")};
  QStringList faults = layoutFaults(window, allow) + markupLabels(window, allow);
  if (const QString shots = qEnvironmentVariable("QV_FACE_SHOTS"); !shots.isEmpty()) {
    QDir().mkpath(shots);
    window->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
  }
  for (QString& f : faults) f.prepend(name + QStringLiteral(": "));
  return faults;
}

}  // namespace qv::test
