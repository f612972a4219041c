#pragma once
// What the MP3 explorer asks of the main window: the playlist import of listed paths,
// playback to stop before a search, the capacity gauges it copies and the capacity
// timer it starts again on close, and the maker's help page. The main window implements it.
#include <QStringList>

namespace qv {

class TExplorerHost {
 public:
  virtual ~TExplorerHost() = default;
  // Fills the main window's list of paths and imports them.
  virtual void ImportListedFiles(const QStringList& paths) = 0;
  virtual bool Playing() const = 0;
  virtual void StopPlayback() = 0;
  // Positions of the 74- and 80-minute gauges, in milliseconds.
  virtual int Gauge74Position() const = 0;
  virtual int Gauge80Position() const = 0;
  virtual void EnableCapacityTimer() = 0;
  // The maker's help page, in the desktop's browser.
  virtual void OpenOnlineSupport() = 0;
};

}  // namespace qv
