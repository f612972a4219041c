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

namespace {

// What the MP3 explorer needs of the main window: the import, the player and the
// capacity gauges.
class MasterExplorerHost : public qv::TExplorerHost {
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
  void EnableCapacityTimer() override { m_.Timer2->start(); }
  void OpenOnlineSupport() override {
    if (m_.Commands && m_.Commands->OpenUrl) m_.Commands->OpenUrl(QUrl(TMasterCommands::kMakerSite + QStringLiteral("qvhelp/")));
  }

 private:
  Tmaster& m_;
};

}  // namespace

namespace qv::masterwindows {

void ShowMp3Explorer(Tmaster& m) {
  MasterExplorerHost host(m);
  Texplorerx window(host, &m);
  // A folder chosen in the settings grid is where the explorer's folder list now points.
  if (!m.ExplorerFolderRequest.isEmpty()) window.OpenFolder(std::exchange(m.ExplorerFolderRequest, QString()));
  window.exec();
}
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
