#include "ripper/cddbsel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 14;
// The row as given, kept with its item: the fields past the last column are part of it.
constexpr int kRowRole = Qt::UserRole;

class SelectRowDelegate : public QStyledItemDelegate {
 public:
  SelectRowDelegate(const TCDDBSelectDlg* dlg, QObject* parent) : QStyledItemDelegate(parent), dlg_(dlg) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    dlg_->ListBoxDrawItem(*painter, option.rect, index.row(), index.column(), option.state & QStyle::State_Selected);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, kRowHeight}; }

 private:
  const TCDDBSelectDlg* dlg_;
};

}  // namespace

TCDDBSelectDlg::TCDDBSelectDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CDDBSelectDlg"));
  resize(420, 260);
  // The header is the list's own: a screen reader meets its sections as the columns of
  // the rows, by their captions.
  ListBox = new QTreeWidget(this);
  ListBox->setObjectName(QStringLiteral("ListBox"));
  ListBox->setColumnCount(2);
  ListBox->setRootIsDecorated(false);
  ListBox->setItemsExpandable(false);
  ListBox->setUniformRowHeights(true);
  ListBox->setAllColumnsShowFocus(true);
  ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox->setItemDelegate(new SelectRowDelegate(this, ListBox));
  // Named by the choice it offers once it is set up.
  ListBox->setAccessibleName(QStringLiteral("CDDB Choices"));
  ListBox->viewport()->installEventFilter(this);
  ListBox->installEventFilter(this);
  Header = ListBox->header();
  Header->setObjectName(QStringLiteral("Header"));
  Header->setSectionsClickable(false);
  Header->setSectionsMovable(false);
  Header->setStretchLastSection(true);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Header, &QHeaderView::sectionResized, ListBox->viewport(), qOverload<>(&QWidget::update));
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  column->addWidget(ListBox);
  column->addSpacing(6);
  auto* row = new QHBoxLayout;
  row->addWidget(Label1, 1);
  row->addWidget(btnCancel);
  column->addLayout(row);
}

void TCDDBSelectDlg::Setup(const QString& caption, const QString& first, const QString& second,
                           const QString& label, const QStringList& rows) {
  setWindowTitle(caption);
  ListBox->setHeaderLabels({first, second});
  Header->resizeSection(0, width() / 2);
  Label1->setText(label);
  ListBox->setAccessibleName(caption);
  ListBox->clear();
  for (const QString& row : rows) {
    const QStringList fields = row.split(QLatin1Char('\t'));
    auto* item = new QTreeWidgetItem(ListBox);
    // The last column shows its own field; fields beyond it have no column.
    for (int c = 0; c < ListBox->columnCount() && c < fields.size(); ++c) item->setText(c, fields[c]);
    item->setData(0, kRowRole, row);
  }
  // Return takes the row the keyboard stands on: the first, until the user moves.
  if (ListBox->topLevelItemCount() > 0) ListBox->setCurrentItem(ListBox->topLevelItem(0));
}

int TCDDBSelectDlg::RowCount() const { return ListBox->topLevelItemCount(); }

QString TCDDBSelectDlg::Row(int row) const {
  const QTreeWidgetItem* item = ListBox->topLevelItem(row);
  return item ? item->data(0, kRowRole).toString() : QString();
}

QRect TCDDBSelectDlg::RowRect(int row) const {
  const QTreeWidgetItem* item = ListBox->topLevelItem(row);
  if (!item) return {};
  const QRect first = ListBox->visualItemRect(item);
  return QRect(0, first.top(), ListBox->viewport()->width(), first.height());
}

void TCDDBSelectDlg::Choose(int row) {
  Chosen = row;
  accept();
}

void TCDDBSelectDlg::ListBoxMouseDown(const QPoint& at) {
  const QModelIndex index = ListBox->indexAt(at);
  Choose(index.isValid() ? index.row() : -1);
}

bool TCDDBSelectDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBox->viewport() && event->type() == QEvent::MouseButtonPress) {
    ListBoxMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    return true;
  }
  if (watched == ListBox && event->type() == QEvent::KeyPress) {
    // The keys that press a button choose the row, as a press of the mouse does. The
    // list passes Return on to the dialog, whose default button is Cancel.
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool choose = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
    if (choose && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      const QModelIndex current = ListBox->currentIndex();
      Choose(current.isValid() ? current.row() : -1);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TCDDBSelectDlg::ListBoxDrawItem(QPainter& painter, const QRect& rect, int row, int column, bool selected) const {
  const QTreeWidgetItem* item = ListBox->topLevelItem(row);
  if (!item) return;
  // Each field clipped to its column's cell, drawn opaque.
  const QColor background = selected ? palette().color(QPalette::Highlight) : ListBox->palette().color(QPalette::Base);
  painter.save();
  painter.setClipRect(rect);
  painter.fillRect(rect, background);
  painter.setPen(selected ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
  painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, item->text(column));
  painter.restore();
}
