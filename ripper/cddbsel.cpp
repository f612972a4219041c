#include "ripper/cddbsel.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

class SelectRowDelegate : public QStyledItemDelegate {
 public:
  SelectRowDelegate(const TCDDBSelectDlg* dlg, QObject* parent) : QStyledItemDelegate(parent), dlg_(dlg) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    dlg_->ListBoxDrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, 14}; }

 private:
  const TCDDBSelectDlg* dlg_;
};

}  // namespace

TCDDBSelectDlg::TCDDBSelectDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CDDBSelectDlg"));
  resize(420, 260);
  Header = new QHeaderView(Qt::Horizontal, this);
  Header->setObjectName(QStringLiteral("Header"));
  Header->setModel(new QStandardItemModel(0, 2, Header));
  Header->setSectionsClickable(false);
  Header->setStretchLastSection(true);
  ListBox = new QListWidget(this);
  ListBox->setObjectName(QStringLiteral("ListBox"));
  ListBox->setItemDelegate(new SelectRowDelegate(this, ListBox));
  ListBox->setUniformItemSizes(true);
  // Named by the choice it offers once it is set up.
  ListBox->setAccessibleName(QStringLiteral("CDDB Choices"));
  ListBox->viewport()->installEventFilter(this);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Header, &QHeaderView::sectionResized, ListBox->viewport(), qOverload<>(&QWidget::update));
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  column->addWidget(Header);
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
  auto* model = static_cast<QStandardItemModel*>(Header->model());
  model->setHorizontalHeaderLabels({first, second});
  Header->resizeSection(0, width() / 2);
  Label1->setText(label);
  ListBox->setAccessibleName(caption);
  ListBox->clear();
  ListBox->addItems(rows);
}

void TCDDBSelectDlg::ListBoxMouseDown(const QPoint& at) {
  const QModelIndex index = ListBox->indexAt(at);
  Chosen = index.isValid() ? index.row() : -1;
  accept();
}

bool TCDDBSelectDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBox->viewport() && event->type() == QEvent::MouseButtonPress) {
    ListBoxMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TCDDBSelectDlg::ListBoxDrawItem(QPainter& painter, const QRect& rect, int row, bool selected) const {
  const QStringList fields = ListBox->item(row)->text().split(QLatin1Char('\t'));
  const QColor background = selected ? palette().color(QPalette::Highlight) : ListBox->palette().color(QPalette::Base);
  painter.setPen(selected ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
  int x = rect.left();
  for (int i = 0; i < fields.size(); ++i) {
    // The last section takes the rest of the width; fields beyond it have none.
    int width = 0;
    if (i < Header->count() - 1) width = Header->sectionSize(i);
    else if (i == Header->count() - 1) width = rect.right() + 1 - x;
    if (width <= 0) break;
    const QRect cell(x, rect.top(), width, rect.height());
    painter.save();
    painter.setClipRect(cell);
    painter.fillRect(cell, background);
    painter.drawText(cell.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, fields[i]);
    painter.restore();
    x += width;
  }
}
