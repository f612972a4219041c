#include "engine/ui/filesectorbrowser.h"

#include <QLineEdit>
#include <memory>

#include "engine/ui/sectorviewer.h"
#include "platform/dialogs/dialogs.h"

TFileSectorBrowserForm::TFileSectorBrowserForm(QWidget* owner)
    : TSectorBrowserBase(QStringLiteral("Image File Sector Browser"), "FileSectorBrowserForm", owner) {}

void TFileSectorBrowserForm::SectorChange() {
  if (work_.Busy()) return;
  if (!ImageSectorInRange(Track, CurrentSector)) {
    qv::MessageDlg(QStringLiteral("You have tried to read a sector that is outside of the image file!"),
                   qv::MsgType::Error, qv::mbOK);
    CurrentSector = 0;
  }
  CurrentSectorEdit->setText(QString::number(CurrentSector));
  if (!ImageSectorInRange(Track, CurrentSector)) return;  // a track without sectors shows nothing
  struct Read {
    TSectorBuffer buffer{};
    QString error;
    bool ok = false;
  };
  auto read = std::make_shared<Read>();
  work_.Run([track = Track, sector = CurrentSector, read] { read->ok = ReadImageSector(track, sector, read->buffer, &read->error); },
            [this, read] {
              if (!read->ok) {
                qv::MessageDlg(read->error, qv::MsgType::Error, qv::mbOK);
                return;
              }
              Buffer = read->buffer;
              SectorViewer->ShowSector(Buffer.data(), size_t(ImageSectorShownBytes(Track)));
            });
}
