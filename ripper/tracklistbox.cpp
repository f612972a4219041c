#include "ripper/tracklistbox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include "ripper/cdmain.h"

namespace {

class TrackRowDelegate : public QStyledItemDelegate {
 public:
  TrackRowDelegate(TCDMainForm* form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    form_->ListBoxDrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
  }

 private:
  TCDMainForm* form_;
};

// One row as a screen reader reads it: its text, whether it is selected, and focused only
// when it is the current row of a list that has the keyboard. (Qt's own rows read as
// focused whenever they are current, so the hidden list's first row would be read as
// focused beside whatever control the user is on.)
class TrackRowInterface : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TrackRowInterface(QListWidget* list, int row) : list_(list), row_(row) {}

  int row() const { return row_; }

  bool isValid() const override { return list_ && row_ < list_->count(); }
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && isValid() ? list_->item(row_)->text() : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect at = list_->visualItemRect(list_->item(row_));
    return QRect(list_->viewport()->mapToGlobal(at.topLeft()), at.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) return s;
    s.selectable = true;
    s.focusable = true;
    s.multiSelectable = list_->selectionMode() == QAbstractItemView::MultiSelection;
    s.extSelectable = list_->selectionMode() == QAbstractItemView::ExtendedSelection;
    s.selected = list_->item(row_)->isSelected();
    s.focused = list_->hasFocus() && list_->currentRow() == row_;
    s.invisible = !list_->isVisible() || !QRect(list_->mapToGlobal(QPoint()), list_->size()).intersects(rect());
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  // A reader selects and deselects rows as Space does.
  QStringList actionNames() const override { return isValid() ? QStringList{toggleAction()} : QStringList(); }
  void doAction(const QString& action) override {
    if (action != toggleAction() || !isValid()) return;
    QListWidgetItem* item = list_->item(row_);
    list_->setCurrentRow(row_, QItemSelectionModel::NoUpdate);
    item->setSelected(!item->isSelected());
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<QListWidget> list_;
  int row_;
};

// The list, its rows its only children. The rows' interfaces are made on demand and
// dropped whenever the rows change.
class TrackListInterface : public QAccessibleWidget {
 public:
  explicit TrackListInterface(QListWidget* list) : QAccessibleWidget(list, QAccessible::List) {
    QAbstractItemModel* model = list->model();
    const auto drop = [this] { DropRows(); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &guard_, drop);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &guard_, drop);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, &guard_, drop);
    QObject::connect(model, &QAbstractItemModel::modelReset, &guard_, drop);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &guard_, drop);
  }
  ~TrackListInterface() override { DropRows(); }

  int childCount() const override { return list()->count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= list()->count()) return nullptr;
    if (const QAccessible::Id id = rows_.value(index)) return QAccessible::accessibleInterface(id);
    auto* row = new TrackRowInterface(list(), index);
    rows_.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* row = dynamic_cast<const TrackRowInterface*>(child);
    return row && row->isValid() && row->parent() == this ? row->row() : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QModelIndex at = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    return at.isValid() ? child(at.row()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    return list()->hasFocus() && list()->currentRow() >= 0 ? child(list()->currentRow()) : nullptr;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.multiSelectable = list()->selectionMode() == QAbstractItemView::MultiSelection;
    return s;
  }

 private:
  QListWidget* list() const { return static_cast<QListWidget*>(widget()); }
  void DropRows() {
    for (const QAccessible::Id id : std::as_const(rows_)) QAccessible::deleteAccessibleInterface(id);
    rows_.clear();
  }

  QObject guard_;  // ends the connections to the model with the interface
  mutable QHash<int, QAccessible::Id> rows_;
};

QAccessibleInterface* TrackListFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("TTrackListBox") && object && object->isWidgetType())
    return new TrackListInterface(static_cast<QListWidget*>(object));
  return nullptr;
}

}  // namespace

TTrackListBox::TTrackListBox(TCDMainForm* form, QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new TrackRowDelegate(form, this));
  QAccessible::installFactory(TrackListFactory);
}

void TTrackListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The list view tells a screen reader that its new current row has the focus; while
  // the keyboard is elsewhere, it has not.
  if (hasFocus()) QListWidget::currentChanged(current, previous);
  else QAbstractItemView::currentChanged(current, previous);
}
