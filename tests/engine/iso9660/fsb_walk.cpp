// A walk through the file system builder on a real display (Xvfb and a window
// manager), for a person to look at: the window, a drop of the folder given as the
// first argument (read on a worker, with the progress box), then a burn to the virtual
// recorder named by QUORVANE_VIRTUAL_RECORDER through the drive chooser. It prints each
// stage and the screen position of the button to press next, so a script can capture
// the screen and click with xdotool. It quits when the job window is closed.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "engine/scsi/discovery.h"
#include "engine/ui/drivechooser.h"
#include "engine/ui/filesystembuilder.h"
#include "engine/ui/fylesystembuilder.h"
#include "engine/ui/statusform.h"
#include "platform/aspi/aspi.h"
#include "platform/dialogs/qtdialogs.h"

namespace {

void say(const char* stage, QWidget* button = nullptr) {
  if (button) {
    const QPoint at = button->mapToGlobal(button->rect().center());
    std::printf("%s %d %d\n", stage, at.x(), at.y());
  } else {
    std::printf("%s\n", stage);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qv::QtDialogs dialogs;
  qv::Dialogs::install(&dialogs);
  qv::aspi::AspiBus::open();
  InitializeASPI();
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/share/doc");
  TStatusForm jobWindow;
  StatusForm = &jobWindow;
  TFileSystemBuilderForm form;
  form.SaveDialog = [] { return QDir::tempPath() + "/fsb-walk.iso"; };
  form.show();
  form.VisualFileSystemBuilder->OnDriveChooser = [](TDriveChooserForm& chooser) {
    QTimer::singleShot(500, &chooser, [c = &chooser] { say("chooser", c->OKButton); });
  };
  QTimer::singleShot(1000, &form, [&] {
    say("window");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    QWidget* target = form.VisualFileSystemBuilder;
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    auto* poll = new QTimer(&form);
    poll->start(200);
    QObject::connect(poll, &QTimer::timeout, &form, [&form, poll, seen = false]() mutable {
      TVisualFileSystemBuilder* b = form.VisualFileSystemBuilder;
      if (b->Scanning() && b->ScanProgress() && b->ScanProgress()->isVisible() && !seen) {
        seen = true;
        say("scanning");
      }
      if (!b->Scanning() && !QApplication::activeModalWidget()) {
        poll->stop();
        say("dropped", form.BuildButton);
      }
    });
  });
  QObject::connect(&jobWindow, &QWidget::windowTitleChanged, [&](const QString&) {});
  auto* ended = new QTimer(&jobWindow);
  ended->start(200);
  QObject::connect(ended, &QTimer::timeout, [&, told = false]() mutable {
    if (!told && jobWindow.isVisible() && jobWindow.CanClose.IsSet()) {
      told = true;
      say("ended", jobWindow.OKButton);
    }
    if (told && !jobWindow.isVisible()) app.quit();
  });
  return app.exec();
}
