// The windows the menu commands open, each built by its own tool area.
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "app/mainwindow/master.h"
#include "app/mainwindow/mastercommands.h"
#include "app/mainwindow/mastermp3tools.h"
#include "app/tools/explorerhost.h"
#include "app/tools/forms/explorer.h"
#include "app/tools/forms/filexfer.h"
#include "app/widgets/windowplace.h"

namespace {

// What the MP3 explorer needs of the main window: the import, the player and the
// capacity gauges.
class MasterExplorerHost : public QObject, public qv::TExplorerHost {
 public:
  explicit MasterExplorerHost(Tmaster& master) : m_(master) {}
  void ImportListedFiles(const QStringList& paths) override {
    m_.ListBox2 = paths;
    m_.ImportListedFiles();
  }
  bool Playing() const override { return m_.FPlaying; }
  void StopPlayback() override {
    m_.FPlaying = false;
    if (m_.StopPlayback) m_.StopPlayback();
  }
  int Gauge74Position() const override { return m_.Gauge1->value(); }
  int Gauge80Position() const override { return m_.Gauge2->value(); }
  void EnableCapacityTimer() override { m_.Timer7->start(); }
  void OpenOnlineSupport() override {
    if (m_.Commands && m_.Commands->OpenUrl) m_.Commands->OpenUrl(QUrl(TMasterCommands::kMakerSite + QStringLiteral("qvhelp/")));
  }

 private:
  Tmaster& m_;
};

}  // namespace

Texplorerx* Tmaster::Mp3Explorer() {
  if (!explorerx_) {
    auto* host = new MasterExplorerHost(*this);
    explorerx_ = new Texplorerx(*host, this);
    host->setParent(explorerx_);  // lives as long as the window that calls it
  }
  return explorerx_;
}

void Tmaster::ShowMp3Explorer(bool modal) {
  Texplorerx* explorer = Mp3Explorer();
  if (!modal) {
    qv::ShowActive(explorer);
    return;
  }
  if (explorer->isModal() && explorer->isVisible()) return;
  // Open without waiting: shown again modally (modality takes effect at a show).
  if (explorer->isVisible()) explorer->hide();
  explorer->exec();
}

namespace qv::masterwindows {

void ShowId3Editor(Tmaster& m) { OpenId3Editor(m); }
void ShowMp3Scan(Tmaster& m, bool modal) { OpenMp3ScanWindow(m, modal); }
void ShowDigitalCompiler(Tmaster& m) { OpenDigitalCompiler(m); }
void ShowMp3ToWav(Tmaster& m) { OpenMp3ToWavWindow(m); }
void ShowFileTransfer(Tmaster& m) {
  if (!m.Playlist()) return;
  Tfilexfer window(*m.Playlist(), &m);
  window.exec();
}

}  // namespace qv::masterwindows
