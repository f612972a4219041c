// quorvane-fsb: the engine's file system builder window on its own, for building data
// discs and ISO image files before the main window's menus reach it. Files and folders
// named on the command line are added as if dropped onto the window.
#include <QApplication>
#include <QStringList>

#include "engine/ui/enginesession.h"
#include "engine/ui/fylesystembuilder.h"
#include "engine/ui/statusform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TEngineSession engine(QStringLiteral("quorvane"), QStringLiteral("MP3 Quorvane 2.7 QV Edition"));
  TStatusForm status;
  StatusForm = &status;
  TFileSystemBuilderForm form;
  FileSystemBuilderForm = &form;
  form.show();
  const QStringList files = app.arguments().mid(1);
  if (!files.isEmpty()) form.DropFileTargetDrop(files);
  const int rc = app.exec();
  FileSystemBuilderForm = nullptr;
  StatusForm = nullptr;
  return rc;
}
