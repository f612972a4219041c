// quorvane: the main program. The main window is created first, so its start-up runs
// before the engine's windows exist; those live until the end of the run.
#include <QApplication>

#include "app/encoder/lamefileencoder.h"
#include "app/mainwindow/master.h"
#include "engine/ui/cdexplorer.h"
#include "engine/ui/deviceinformation.h"
#include "engine/ui/enginesession.h"
#include "engine/ui/fylesystembuilder.h"
#include "engine/ui/statusform.h"
#include "engine/ui/visualcueform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TEngineSession engine(QStringLiteral("quorvane"), QStringLiteral("MP3 Quorvane 2.7 QV Edition"));
  // The track copy's "MP3" output is encoded by the LAME component.
  InstallTrackCopyMp3Encoder();
  Tmaster mainWindow;
  TStatusForm status;
  StatusForm = &status;
  // The CD explorer (with its TOC grabber, track copy options and track browser), the
  // file system builder, the MP3 explorer, then the layout window and the device
  // information window.
  TCDExplorerForm explorer;
  mainWindow.CDExplorerForm = &explorer;
  TFileSystemBuilderForm fileSystemBuilder;
  FileSystemBuilderForm = &fileSystemBuilder;
  mainWindow.FileSystemBuilderForm = &fileSystemBuilder;
  // The MP3 explorer, kept by the main window.
  mainWindow.Mp3Explorer();
  TVisualCueForm layoutWindow;
  mainWindow.VisualCueForm = &layoutWindow;
  TDeviceInformationForm deviceInformation;
  mainWindow.DeviceInformationForm = &deviceInformation;
  mainWindow.show();
  const int rc = app.exec();
  StatusForm = nullptr;
  return rc;
}
