// The main window's settings grid "dxInspector1": its rows show the settings held in
// "globalhex.gex", the start-up applies them to the meters, the spectrum and the wave
// output through the setters connected by row name, and an edit applies one row.
#include <QHeaderView>
#include <QTreeWidget>

#include "app/mainwindow/master.h"
#include "app/mainwindow/settingsrows.h"
#include "engine/scsi/discovery.h"
#include "platform/dialogs/dialogs.h"

namespace {

constexpr int kNameRole = Qt::UserRole + 1;
const QString kBufferSize = QStringLiteral("dxInspector1Row4");
const QString kAutoConvert = QStringLiteral("dxInspector1Row10");
const QString kMp3Configuration = QStringLiteral("dxInspector1Row3");
const QString kGridStyle = QStringLiteral("QTreeWidget { background: rgb(224,224,224); color: rgb(46,46,46); }");
const QString kExtendedStyle = QStringLiteral(" QTreeWidget::item { border: 1px solid rgb(174,174,174); }");

}  // namespace

void Tmaster::buildSettingsGrid() {
  dxInspector1 = new QTreeWidget(this);
  dxInspector1->setObjectName(QStringLiteral("dxInspector1"));
  dxInspector1->setGeometry(0, 344, 207, 105);
  dxInspector1->setColumnCount(2);
  dxInspector1->setHeaderHidden(true);
  dxInspector1->header()->resizeSection(0, 103);
  dxInspector1->setStyleSheet(kGridStyle);
  dxInspector1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::SelectedClicked);
  QTreeWidgetItem* parent = nullptr;
  for (const TSettingsRow& row : SettingsRows()) {
    const bool topLevel = row.Kind == TRowKind::Category || row.Caption.isEmpty();
    auto* item = topLevel ? new QTreeWidgetItem(dxInspector1) : new QTreeWidgetItem(parent ? parent : dxInspector1->invisibleRootItem());
    item->setText(0, row.Caption);
    item->setData(0, kNameRole, row.Name);
    if (row.Kind == TRowKind::Category) {
      parent = item;
      continue;
    }
    if (!row.ReadOnly) item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (row.Kind == TRowKind::Pick) item->setToolTip(1, row.Values.join(QStringLiteral(", ")));
    rowItems_[row.Name] = item;
  }
  dxInspector1->expandAll();
  // The grid's paint styles: "Simple" plain rows, "Standard" with alternating row
  // colours, "Extended" with these and lines between the cells.
  SettingsTargets.Connect(QStringLiteral("propstyle"), [this](const QVariant& v) {
    const QString style = v.toString();
    dxInspector1->setAlternatingRowColors(style != QLatin1String("Simple"));
    dxInspector1->setStyleSheet(kGridStyle + (style == QLatin1String("Extended") ? kExtendedStyle : QString()));
    return true;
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
