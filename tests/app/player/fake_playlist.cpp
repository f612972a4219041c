/*
 * Builds the fake playlist's rows from file paths and keeps selection as a flag on each row.
 * selection(), SelectedIndex() and SelectedCount() read those flags back in index order, and
 * SetFocused honours the multiSelect switch that the player toggles. It also makes test audio on
 * demand: ToneTrack generates each named MP3 once and caches its path for the program's life, and
 * JunkTrack writes one fixed non-audio file once.
 */
#include "tests/app/player/fake_playlist.h"

#include <map>

#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

namespace qv::test {

void FakePlaylist::setPaths(const QStringList& paths) {
  items.clear();
  for (int i = 0; i < paths.size(); ++i) {
    FakeItem item;
    // The caption is the 1-based position plus the text after the last slash, so "/m/a.mp3" at
    // index 0 becomes "1. a.mp3".
    item.caption = QString::number(i + 1) + ". " + paths[i].section('/', -1);
    // The identifier follows the row index, so row 1 gets "id1". The last column is left empty.
    item.columns = {"0:01.000", "artist", paths[i], "1000", "id" + QString::number(i), ""};
    items.push_back(item);
  }
}

void FakePlaylist::select(std::initializer_list<int> which) {
  // Replaces any earlier selection rather than adding to it. at() throws std::out_of_range for an
  // index past the rows.
  DeselectAll();
  for (int i : which) items.at(i).selected = true;
}

std::vector<int> FakePlaylist::images() const {
  std::vector<int> v;
  for (const auto& item : items) v.push_back(item.image);
  return v;
}

std::vector<int> FakePlaylist::selection() const {
  std::vector<int> v;
  for (int i = 0; i < Count(); ++i)
    if (items[i].selected) v.push_back(i);
  return v;
}

// Gives the lowest selected index, or -1 when no row is selected.
int FakePlaylist::SelectedIndex() const {
  for (int i = 0; i < Count(); ++i)
    if (items[i].selected) return i;
  return -1;
}

int FakePlaylist::SelectedCount() const { return int(selection().size()); }

void FakePlaylist::DeselectAll() {
  for (auto& item : items) item.selected = false;
}

void FakePlaylist::SetFocused(int item) {
  focused = item;
  // In single-select mode, focusing clears every other row first. In multi-select mode, earlier
  // selections stay.
  if (!multiSelect) DeselectAll();
  items.at(item).selected = true;
}

QString ToneTrack(const QString& name, double seconds) {
  // The cache is keyed by name only, so a later call with the same name and a different length
  // returns the first file.
  static std::map<QString, QString> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  // The temporary directory is looked up once and shared by every tone.
  static const QString dir = tempDir();
  const QString wav = MakeWav(dir + name + ".wav", 44100, 2, seconds);
  const QString mp3 = MakeMp3(dir + name + ".mp3", wav, {"-b", "128"});
  made[name] = mp3;
  return mp3;
}

QString JunkTrack() {
  // The lambda runs on the first call only. It writes 4000 copies of one byte, which gives an .mp3
  // name with no playable content.
  static const QString path = [] {
    const QString p = tempDir() + "broken.mp3";
    WriteAll(p, QByteArray(4000, '\x11'));
    return p;
  }();
  return path;
}

}  // namespace qv::test
