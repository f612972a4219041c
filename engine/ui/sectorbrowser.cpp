#include "engine/ui/sectorbrowser.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "engine/ui/sectorviewer.h"
#include "engine/ui/formcontrols.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/plainlabel.h"

namespace {

QCheckBox* option(QWidget* owner, const char* name, const QString& text, bool checked) {
  auto* box = new QCheckBox(text, owner);
  box->setObjectName(QLatin1String(name));
  box->setChecked(checked);
  return box;
}

}  // namespace

TSectorBrowserBase::TSectorBrowserBase(const QString& caption, const char* name, QWidget* owner) : QDialog(owner) {
  setObjectName(QLatin1String(name));
  setWindowTitle(caption);
  resize(508, 343);
  CurrentSector = qv::PlainLabel(QStringLiteral("LBA"), this, "CurrentSector");
  CurrentSectorEdit = new QLineEdit(QStringLiteral("0"), this);
  CurrentSectorEdit->setObjectName(QStringLiteral("CurrentSectorEdit"));
  CurrentSectorEdit->installEventFilter(this);
  CurrentSector->setBuddy(CurrentSectorEdit);
  IncButton = MakeFormButton(this, "IncButton", QStringLiteral("Inc"));
  RefreshButton = MakeFormButton(this, "RefreshButton", QStringLiteral("Refresh"));
  DecButton = MakeFormButton(this, "DecButton", QStringLiteral("Dec"));
  SectorViewer = new TSectorViewer(this);
  SectorViewer->setAccessibleName(QStringLiteral("Sector Dump"));

  auto* options = new QGroupBox(QStringLiteral("Display Options"), this);
  options->setObjectName(QStringLiteral("DisplayOptions"));
  Sync = option(options, "Sync", QStringLiteral("Sync"), true);
  HeaderCodes = option(options, "HeaderCodes", QStringLiteral("Header Codes"), true);
  Data = option(options, "Data", QStringLiteral("Data"), true);
  EDCECC = option(options, "EDCECC", QStringLiteral("EDC/ECC"), true);
  Subchannel = option(options, "Subchannel", QStringLiteral("Subchannel"), false);
  Scramble = option(options, "Scramble", QStringLiteral("Scramble"), false);
  auto* optionRow = new QHBoxLayout(options);
  for (QCheckBox* box : {Sync, HeaderCodes, Data, EDCECC, Subchannel, Scramble}) optionRow->addWidget(box);
  SectorViewer->aSync = Sync;
  SectorViewer->aHeader = HeaderCodes;
  SectorViewer->aData = Data;
  SectorViewer->aEDCECC = EDCECC;
  SectorViewer->aSubchannel = Subchannel;
  SectorViewer->aScramble = Scramble;

  auto* top = new QHBoxLayout;
  top->addWidget(CurrentSector);
  top->addWidget(CurrentSectorEdit);
  top->addWidget(IncButton);
  top->addWidget(RefreshButton);
  top->addWidget(DecButton);
  top->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(SectorViewer, 1);
  layout->addWidget(options);

  connect(IncButton, &QPushButton::clicked, this, &TSectorBrowserBase::IncButtonClick);
  connect(DecButton, &QPushButton::clicked, this, &TSectorBrowserBase::DecButtonClick);
  connect(RefreshButton, &QPushButton::clicked, this, &TSectorBrowserBase::RefreshButtonClick);
}

void TSectorBrowserBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) SectorChange();
}

bool TSectorBrowserBase::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the edit is Refresh, and goes no further (not to the dialog's default button).
  if (watched == CurrentSectorEdit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      RefreshButtonClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TSectorBrowserBase::IncButtonClick() {
  if (work_.Busy()) return;  // one read at a time; the position moves with it
  SetPosition(Position() + 1);
  SectorChange();
}

void TSectorBrowserBase::DecButtonClick() {
  if (work_.Busy()) return;
  SetPosition(Position() - 1);
  SectorChange();
}

void TSectorBrowserBase::RefreshButtonClick() {
  if (work_.Busy()) return;
  bool ok = false;
  const qlonglong value = CurrentSectorEdit->text().trimmed().toLongLong(&ok);
  if (!ok) {
    qv::MessageDlg(QStringLiteral("'%1' is not a valid integer value").arg(CurrentSectorEdit->text()),
                   qv::MsgType::Error, qv::mbOK);
    return;
  }
  SetPosition(value);
  SectorChange();
}
