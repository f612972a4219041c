// The main window's settings grid "dxInspector1": its rows show the settings held in
// "globalhex.gex", the start-up applies them to the meters, the spectrum and the wave
// output through the setters connected by row name, and an edit applies one row.
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <memory>

#include "app/mainwindow/master.h"
#include "app/mainwindow/masterlayout.h"
#include "app/mainwindow/settingsrows.h"
#include "app/tools/forms/explorer.h"
#include "engine/scsi/discovery.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/accessiblenames.h"

namespace {

constexpr int kNameRole = Qt::UserRole + 1;
const QString kBufferSize = QStringLiteral("dxInspector1Row4");
const QString kAutoConvert = QStringLiteral("dxInspector1Row10");
const QString kMp3Configuration = QStringLiteral("dxInspector1Row3");
const QString kGridStyle = QStringLiteral("QTreeWidget { background: rgb(224,224,224); color: rgb(46,46,46); }");
const QString kExtendedStyle = QStringLiteral(" QTreeWidget::item { border: 1px solid rgb(174,174,174); }");

// A screen reader meets a row at its value, where the keyboard is: each cell of the row
// is read by the row's caption and its value, so "150" is heard as "Pre-Gap Size, 150".
void NameRow(QTreeWidgetItem* item) {
  const QString caption = item->text(0).isEmpty() ? QStringLiteral("Setting without a caption") : item->text(0);
  const QString value = item->text(1);
  const QString name = item->isFirstColumnSpanned() ? caption
                       : caption + (value.isEmpty() ? QStringLiteral(", empty") : QStringLiteral(", ") + value);
  for (int column = 0; column < 2; ++column) item->setData(column, Qt::AccessibleTextRole, name);
}

// F4 and Alt+Down open a row's chooser, as they open a drop-down list.
bool opensChooser(const QKeyEvent* key) {
  return key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier));
}

// The text row with its edit button ("Primary Explorer Folder").
class ButtonRowEditor : public QWidget {
 public:
  ButtonRowEditor(QWidget* parent, std::function<void()> click) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    text = new QLineEdit(this);
    text->setFrame(false);
    // The grid is one stop of the window's Tab chain; its keys (F2) and a click edit the
    // row. As a stop of its own the text would take Tab even while the grid has scrolled
    // the row out of sight. The editor itself takes no focus: the view would give an
    // always-open editor the keyboard as soon as the row became current, and the reader,
    // told of the row, would never hear of the editor. F2 moves the keyboard here.
    text->setFocusPolicy(Qt::ClickFocus);
    setFocusPolicy(Qt::NoFocus);
    button = new QToolButton(this);
    button->setObjectName(QStringLiteral("propexplorerfolderEditButton"));
    button->setText(QStringLiteral("..."));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QStringLiteral("Choose the folder (F4)"));
    button->setAccessibleName(QStringLiteral("Choose the folder"));
    layout->addWidget(text, 1);
    layout->addWidget(button);
    connect(button, &QToolButton::clicked, this, std::move(click));
    setFocusProxy(text);
    text->installEventFilter(this);
  }
  QLineEdit* text;
  QToolButton* button;

 protected:
  // The button takes no focus, so the key a drop-down opens with opens it from the text.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (watched == text && key && opensChooser(static_cast<QKeyEvent*>(event))) {
      if (event->type() == QEvent::KeyPress) button->click();
      event->accept();
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
};

// Editors sit inside the grid's lines: frameless, in the grid's small font.
template <class Editor>
Editor* gridEditor(Editor* editor, const QFont& font) {
  editor->setFrame(false);
  editor->setFont(font);
  return editor;
}

// Edits each row as its kind asks: a pick row with a drop-down of its values, a spin row
// with a spin box in its range, the button row with its text and edit button, a text row
// as text.
class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(QObject* parent, std::function<void()> editButtonClick)
      : QStyledItemDelegate(parent), editButtonClick_(std::move(editButtonClick)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A caption is not the user's to change.
    if (index.column() != 1) return nullptr;
    const TSettingsRow* row = rowOf(index);
    // An editor is read by its row's caption, as the grid shows it beside the value.
    const QString caption = row ? row->Caption : QString();
    switch (row ? row->Kind : TRowKind::Text) {
      case TRowKind::Pick: {
        auto* box = gridEditor(new QComboBox(parent), option.font);
        box->addItems(row->Values);
        qv::NameDropDown(box, caption);
        return box;
      }
      case TRowKind::Spin: {
        auto* spin = gridEditor(new QSpinBox(parent), option.font);
        spin->setRange(row->Min, row->Max);
        spin->setAccessibleName(caption);
        return spin;
      }
      case TRowKind::Button: {
        auto* editor = new ButtonRowEditor(parent, editButtonClick_);
        editor->text->setAccessibleName(caption);
        return editor;
      }
      default: {
        auto* edit = gridEditor(new QLineEdit(parent), option.font);
        edit->setAccessibleName(caption);
        return edit;
      }
    }
  }

  // Every row is as tall as the tallest editor a row opens, so an editor shows whole.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (editorHeight_ == 0) {
      QWidget scratch;
      const std::unique_ptr<QWidget> editors[] = {
          std::unique_ptr<QWidget>(gridEditor(new QComboBox(&scratch), option.font)),
          std::unique_ptr<QWidget>(gridEditor(new QSpinBox(&scratch), option.font)),
          std::unique_ptr<QWidget>(gridEditor(new QLineEdit(&scratch), option.font)),
          std::unique_ptr<QWidget>(new ButtonRowEditor(&scratch, {}))};
      for (const auto& editor : editors) editorHeight_ = std::max(editorHeight_, editor->minimumSizeHint().height());
    }
    size.setHeight(std::max(size.height(), editorHeight_));
    return size;
  }

  // A caption or value cut by the divider shows whole as a tip; one that fits, none.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() == QEvent::ToolTip && index.data(Qt::ToolTipRole).toString() == index.data().toString() &&
        QStyledItemDelegate::sizeHint(option, index).width() <= option.rect.width()) {
      QToolTip::hideText();
      return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data().toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentIndex(std::max(0, int(box->findText(text))));
    else if (auto* spin = qobject_cast<QSpinBox*>(editor)) spin->setValue(text.toInt());
    else if (auto* button = dynamic_cast<ButtonRowEditor*>(editor)) button->text->setText(text);
    else QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    QString text;
    if (auto* box = qobject_cast<QComboBox*>(editor)) text = box->currentText();
    else if (auto* spin = qobject_cast<QSpinBox*>(editor)) text = QString::number(spin->value());
    else if (auto* button = dynamic_cast<ButtonRowEditor*>(editor)) text = button->text->text();
    else return QStyledItemDelegate::setModelData(editor, model, index);
    if (text != index.data().toString()) model->setData(index, text);
  }

 private:
  static const TSettingsRow* rowOf(const QModelIndex& index) {
    if (index.column() != 1) return nullptr;
    return FindSettingsRow(index.siblingAtColumn(0).data(kNameRole).toString());
  }
  std::function<void()> editButtonClick_;
  mutable int editorHeight_ = 0;
};

// The grid's own keys: F4 on the folder row opens its chooser, F2 there moves the
// keyboard into its always-open editor; the value column takes the room the divider
// leaves (the hidden header would keep its first width).
class GridKeeper : public QObject {
 public:
  // `onChooserKey(open)` tells whether the current row has a chooser, and opens it when asked.
  GridKeeper(QTreeWidget* grid, std::function<bool(bool open)> onChooserKey)
      : QObject(grid), grid_(grid), viewport_(grid->viewport()), onChooserKey_(std::move(onChooserKey)) {
    grid->installEventFilter(this);
    viewport_->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The key is the grid's before it is a shortcut of the main window (F4 is a View item).
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (key && watched == grid_ && opensChooser(static_cast<QKeyEvent*>(event)) &&
        onChooserKey_(event->type() == QEvent::KeyPress)) {
      event->accept();
      return true;
    }
    if (event->type() == QEvent::KeyPress && watched == grid_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2)
      if (auto* open = dynamic_cast<ButtonRowEditor*>(grid_->indexWidget(grid_->currentIndex().siblingAtColumn(1)))) {
        open->text->setFocus(Qt::OtherFocusReason);
        return true;
      }
    if (event->type() == QEvent::Resize && watched == viewport_)
      grid_->setColumnWidth(1, std::max(0, viewport_->width() - grid_->columnWidth(0)));
    return false;
  }

 private:
  QTreeWidget* grid_;
  QWidget* viewport_;
  std::function<bool(bool open)> onChooserKey_;
};

}  // namespace

void Tmaster::propexplorerfolderEditButtonClick() {
  LMDBrowseDlg1Caption = QStringLiteral("Directory Finder");
  const QString folder = LMDBrowseDlg1 ? LMDBrowseDlg1() : QString();
  LMDBrowseDlg1Caption = kFolderLoadCaption;
  if (folder.isEmpty()) return;
  rowTexts_[QStringLiteral("propexplorerfolder")] = folder;
  // The kept explorer's folder list points there from now on.
  Mp3Explorer()->OpenFolder(folder);
  showRowText(QStringLiteral("propexplorerfolder"));
  // An open editor of the row shows the folder too, so that closing it keeps it.
  const auto item = rowItems_.find(QStringLiteral("propexplorerfolder"));
  if (item != rowItems_.end())
    if (auto* editor = dynamic_cast<ButtonRowEditor*>(dxInspector1->itemWidget(item->second, 1))) editor->text->setText(folder);
}

void Tmaster::buildSettingsGrid() {
  dxInspector1 = qv::masterlayout::Place(new QTreeWidget(this), "dxInspector1");
  dxInspector1->setAccessibleName(QStringLiteral("Settings"));
  dxInspector1->setColumnCount(2);
  dxInspector1->setHeaderHidden(true);
  dxInspector1->header()->resizeSection(0, 103);
  dxInspector1->setStyleSheet(kGridStyle);
  // The grid's small font, nine pixels high.
  QFont small = dxInspector1->font();
  small.setPixelSize(9);
  dxInspector1->setFont(small);
  // Narrow steps and no sideways scrolling leave the captions the room the grid has.
  dxInspector1->setIndentation(10);
  dxInspector1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dxInspector1->setItemDelegate(new RowDelegate(dxInspector1, [this] { propexplorerfolderEditButtonClick(); }));
  dxInspector1->setUniformRowHeights(true);
  dxInspector1->header()->setStretchLastSection(false);
  new GridKeeper(dxInspector1, [this](bool open) {
    const auto folder = rowItems_.find(QStringLiteral("propexplorerfolder"));
    if (folder == rowItems_.end() || dxInspector1->currentItem() != folder->second) return false;
    if (open) propexplorerfolderEditButtonClick();
    return true;
  });
  dxInspector1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::SelectedClicked);
  QTreeWidgetItem* parent = nullptr;
  for (const TSettingsRow& row : SettingsRows()) {
    const bool topLevel = row.Kind == TRowKind::Category || row.Caption.isEmpty();
    auto* item = topLevel ? new QTreeWidgetItem(dxInspector1) : new QTreeWidgetItem(parent ? parent : dxInspector1->invisibleRootItem());
    item->setText(0, row.Caption);
    // The divider leaves long captions short of room: the whole caption shows as a tip.
    item->setToolTip(0, row.Caption);
    item->setData(0, kNameRole, row.Name);
    if (row.Kind == TRowKind::Category) {
      // A category has no value: its caption takes the whole line.
      item->setFirstColumnSpanned(true);
      NameRow(item);
      parent = item;
      continue;
    }
    NameRow(item);
    if (!row.ReadOnly) item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (row.Kind == TRowKind::Pick) item->setToolTip(1, row.Values.join(QStringLiteral(", ")));
    rowItems_[row.Name] = item;
  }
  dxInspector1->expandAll();
  // The button row shows its edit button at all times.
  if (const auto folder = rowItems_.find(QStringLiteral("propexplorerfolder")); folder != rowItems_.end())
    dxInspector1->openPersistentEditor(folder->second, 1);
  // The grid's paint styles: "Simple" plain rows, "Standard" with alternating row
  // colours, "Extended" with these and lines between the cells.
  SettingsTargets.Connect(QStringLiteral("propstyle"), [this](const QVariant& v) {
    const QString style = v.toString();
    dxInspector1->setAlternatingRowColors(style != QLatin1String("Simple"));
    dxInspector1->setStyleSheet(kGridStyle + (style == QLatin1String("Extended") ? kExtendedStyle : QString()));
    return true;
  });
  // The keys and the double click that edit a row edit its value, wherever in the row
  // the user is.
  connect(dxInspector1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (current.isValid() && current.column() == 0)
      dxInspector1->selectionModel()->setCurrentIndex(current.siblingAtColumn(1), QItemSelectionModel::NoUpdate);
  });
  connect(dxInspector1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
    if (column == 0 && (item->flags() & Qt::ItemIsEditable)) dxInspector1->editItem(item, 1);
  });
  connect(dxInspector1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (column == 1 && !fillingGrid_) dxInspector1Edited(item->data(0, kNameRole).toString(), item->text(1));
  });
}

QString Tmaster::RowText(const QString& row) const {
  const auto it = rowTexts_.find(row);
  return it == rowTexts_.end() ? QString() : it->second;
}

void Tmaster::showRowText(const QString& row) {
  const auto item = rowItems_.find(row);
  if (item == rowItems_.end()) return;
  fillingGrid_ = true;
  item->second->setText(1, RowText(row));
  // A value the divider leaves short of room shows whole as a tip; a pick row's tip
  // lists its choices.
  const TSettingsRow* settingsRow = FindSettingsRow(row);
  if (!settingsRow || settingsRow->Kind != TRowKind::Pick) item->second->setToolTip(1, RowText(row));
  NameRow(item->second);
  fillingGrid_ = false;
}

void Tmaster::loadRowTexts() {
  rowTexts_ = LoadRowTexts(SettingsFileName());
  for (const auto& entry : rowTexts_) showRowText(entry.first);
}

void Tmaster::ApplySettingsRows() {
  for (const QString& row : SettingsApplyOrder()) SettingsTargets.Apply(row, RowText(row));
  // The output rows show what the output and the connector hold.
  for (const TSettingsRow& row : SettingsRows()) {
    if (!row.Output || !OutputValue) continue;
    const QString value = OutputValue(row.Name);
    if (!value.isEmpty()) {
      rowTexts_[row.Name] = value;
      showRowText(row.Name);
    }
  }
  rowTexts_[QStringLiteral("dxInspector1Row1")] = RecorderList.Count() > 0 ? RecorderList.Strings(0) : QString();
  showRowText(QStringLiteral("dxInspector1Row1"));
  for (int i = 0; i < dxInspector1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = dxInspector1->topLevelItem(i);
    if (item->data(0, kNameRole).toString() == kMp3Configuration) item->setExpanded(false);
  }
}

bool Tmaster::dxInspector1Edited(const QString& rowName, const QString& text) {
  const TSettingsRow* row = FindSettingsRow(rowName);
  bool applied = false;
  if (!row || row->ReadOnly || row->Kind == TRowKind::Category) {
    // Nothing to set.
  } else if (!RowAccepts(*row, text)) {
    qv::MessageDlg(QStringLiteral("'%1' is not a valid value for %2").arg(text, row->Caption), qv::MsgType::Error, qv::mbOK);
  } else if (row->Output && rowName != kAutoConvert) {
    const bool open = OutputOpen && OutputOpen();
    // The buffer size cannot change under an open output: the edit is not taken.
    if (!(open && rowName == kBufferSize)) {
      if (open) FPlaying = false;
      if (CloseOutput) CloseOutput();
      applied = !SettingsTargets.Connected(rowName) || SettingsTargets.Apply(rowName, text);
    }
  } else {
    applied = !SettingsTargets.Connected(rowName) || SettingsTargets.Apply(rowName, text);
  }
  if (applied) rowTexts_[rowName] = text;
  showRowText(rowName);
  return applied;
}

bool Tmaster::saveRowTexts() const { return SaveRowTexts(SettingsFileName(), rowTexts_); }
