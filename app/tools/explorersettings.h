#pragma once
// The MP3 explorer's settings file "explorer.gex" in the program folder: under the root
// section "kestravaHEXC", as `component.property` keys, the favourites, the search
// history, the last folder opened from the tree, the speed buttons and the "&View"
// items. The recent folders share the file in a section of their own.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "app/tools/favourites.h"

namespace qv {

class Registry;

struct TExplorerSettings {
  static const QString kFileName;       // "explorer.gex"
  static const QString kRoot;           // "kestravaHEXC"
  static const QString kRecentSection;  // "explorerx.MRUList"
  static constexpr int kMaxRecent = 7;
  // The "&View" menu items' object names, which are also their keys in the file.
  static constexpr const char* kViewItems[4] = {"ViewIcon1", "ViewSmallIcon1", "ViewList1", "ViewReport1"};

  // The file in the program folder.
  static QString FilePath();

  std::vector<TFavourite> Favourites;  // as the list holds them, the placeholder included
  QStringList SearchHistory;
  QString LastFolder;                    // Edit1.Text
  std::array<bool, 4> SpeedButtons{};    // SpeedButton1.Down .. SpeedButton4.Down
  std::array<bool, 4> ViewItems{};       // icon, small icon, list, report: ViewIcon1.Checked ..

  // False when the file holds none of the window's settings; the values then stay.
  bool Load(const QString& fileName);
  // False when the file cannot be written.
  bool Save(const QString& fileName) const;
};

// The captions of the four Napster menu items: the first four value names of the shared
// folders' key of the Napster user the registry names (HKEY_LOCAL_MACHINE); fewer when
// the registry holds fewer, none without a user. Nothing is created by reading.
QStringList NapsterSharedFolders(Registry& machine);

}  // namespace qv
