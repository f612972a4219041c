// The main window's commands that open the engine's own windows: the layout window with
// a cue sheet or an ISO image handed over, the empty layout window, the data CD builder,
// the CD explorer and the device information window. Each is shown modally until the
// user closes it (a job that hides it meanwhile does not end the showing); the meters'
// connector is off meanwhile.
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "app/mainwindow/master.h"
#include "app/mainwindow/masterlayout.h"
#include "app/widgets/windowplace.h"
#include "engine/scsi/discovery.h"
#include "engine/ui/hostedwindow.h"
#include "engine/ui/visualcueburner.h"
#include "engine/ui/visualcueform.h"
#include "platform/dialogs/dialogs.h"

namespace {

const QString kNoDrive = QStringLiteral("No CD drives are detected in this system");

}  // namespace

void Tmaster::buildImageControls() {
  QMenu* file = MainMenu->findChild<QMenu*>(QStringLiteral("File1"));
  QMenu* options = MainMenu->findChild<QMenu*>(QStringLiteral("DigitalOptions1"));
  auto item = [this](QMenu* menu, const char* name, const QString& text, void (Tmaster::*handler)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    if (menu) menu->addAction(a);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  FileBINCUE1 = item(file, "FileBINCUE1", QStringLiteral("BIN/CUE>"), &Tmaster::FileBINCUE1Click);
  FileISO1 = item(file, "FileISO1", QStringLiteral("ISO"), &Tmaster::FileISO1Click);
  FileCDExplorer1 = item(file, "FileCDExplorer1", QStringLiteral("CD Explorer"), &Tmaster::FileCDExplorer1Click);
  DigitalOptionsDisplayDriveInformation1 =
      item(options, "DigitalOptionsDisplayDriveInformation1", QStringLiteral("Display Device Information"),
           &Tmaster::DigitalOptionsDisplayDriveInformation1Click);

  auto button = [this](const char* name, const QString& text, const QString& hint, void (Tmaster::*handler)()) {
    auto* b = qv::masterlayout::PlaceButton(this, name, text);
    b->setToolTip(hint);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  DFWImageButton25 = button("DFWImageButton25", QStringLiteral("CD Layout"), QStringLiteral("CD Track Layout"),
                            &Tmaster::DFWImageButton25Click);
  DFWImageButton21 = button("DFWImageButton21", QStringLiteral("Data CD"), QStringLiteral("Build a data CD"),
                            &Tmaster::DFWImageButton21Click);

  OpenDialog1 = [this] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("Locate your CUE file-"), QString(),
                                        QStringLiteral("Cue File (*.cue)"));
  };
  OpenDialog5 = [this] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("Locate ISO Files"), QString(),
                                        QStringLiteral("ISO File (*.iso)"));
  };
}

void Tmaster::ShowWindowModal(QWidget* window) {
  // The engine's windows live for the run without an owner: without a place of their
  // own they would open wherever the window manager likes, away from this window.
  if (window && !window->isVisible()) qv::PlaceOnOwner(window, this);
  qv::ShowHostedModal(window);
}

void Tmaster::showLayoutWindow() {
  auto* layout = qobject_cast<TVisualCueForm*>(VisualCueForm);
  if (!layout) return;
  layout->VisualCueBurner->ClearLayout();
  ShowWindowModal(layout);
  layout->VisualCueBurner->ClearLayout();
}

void Tmaster::openImage(bool cue) {
  const QString chosen = cue ? (OpenDialog1 ? OpenDialog1() : QString()) : (OpenDialog5 ? OpenDialog5() : QString());
  if (!chosen.isEmpty()) {
    stopPlaybackForCommand();
    if (cue) Handover().FBinCueMode = 1;
    else Handover().FIsoMode = 1;
    if (SetConnector) SetConnector(false);
    Handover().FImagePath = chosen;
    showLayoutWindow();
    if (SetConnector) SetConnector(true);
  }
  // Whatever happened, nothing is left for the next time the layout window shows.
  Handover().FImagePath.clear();
  if (cue) Handover().FBinCueMode = 0;
  else Handover().FIsoMode = 0;
}

void Tmaster::FileBINCUE1Click() { openImage(true); }

void Tmaster::FileISO1Click() { openImage(false); }

void Tmaster::DFWImageButton25Click() {
  stopPlaybackForCommand();
  if (SetConnector) SetConnector(false);
  showLayoutWindow();
  if (SetConnector) SetConnector(true);
}

void Tmaster::DFWImageButton21Click() {
  if (ReaderList.Count() < 1) {
    qv::MessageDlg(kNoDrive, qv::MsgType::Error, qv::mbOK);
    return;
  }
  stopPlaybackForCommand();
  if (SetConnector) SetConnector(false);
  ShowWindowModal(FileSystemBuilderForm);
  if (SetConnector) SetConnector(true);
}

void Tmaster::FileCDExplorer1Click() {
  stopPlaybackForCommand();
  if (ReaderList.Count() < 1) {
    qv::MessageDlg(kNoDrive, qv::MsgType::Error, qv::mbOK);
    return;
  }
  if (SetConnector) SetConnector(false);
  ShowWindowModal(CDExplorerForm);
  if (SetConnector) SetConnector(true);
}

void Tmaster::DigitalOptionsDisplayDriveInformation1Click() {
  if (ReaderList.Count() < 1) {
    qv::MessageDlg(kNoDrive, qv::MsgType::Error, qv::mbOK);
    return;
  }
  ShowWindowModal(DeviceInformationForm);
}
