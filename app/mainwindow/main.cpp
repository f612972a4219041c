// quorvane: the main program. The main window is created first, so its start-up runs
// before the engine's windows exist; those live until the end of the run.
#include <QApplication>

#include "app/mainwindow/master.h"
#include "engine/ui/enginesession.h"
#include "engine/ui/statusform.h"
#include "engine/ui/visualcueform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TEngineSession engine(QStringLiteral("quorvane"), QStringLiteral("MP3 Quorvane 2.7 QV Edition"));
  Tmaster mainWindow;
  TStatusForm status;
  StatusForm = &status;
  // The CD explorer, TOC grabber, track copy options, track browser, file system
  // builder and the MP3 explorer come here, in this order, as they are built.
  TVisualCueForm layoutWindow;
  mainWindow.VisualCueForm = &layoutWindow;
  // Then the drive selector, the about box and the device information window.
  mainWindow.show();
  const int rc = app.exec();
  StatusForm = nullptr;
  return rc;
}
