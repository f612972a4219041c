/*
 * Reads and writes the explorer's settings as an INI-style profile, keeping every value under the
 * one root section with keys of the form `component.property` built by Key. FilePath places the
 * file in the program folder. Load rebuilds the lists from counted, indexed keys, and Save writes
 * them back the same way after erasing the section, so the two must keep the same key names. The
 * registry reader lists up to four value names under a key named by the stored user, and it closes
 * each key it opens.
 */
#include "app/tools/explorersettings.h"

#include "platform/ini/profileini.h"
#include "platform/paths/apppath.h"
#include "platform/registry/registry.h"

namespace qv {

const QString TExplorerSettings::kFileName = QStringLiteral("explorer.gex");
const QString TExplorerSettings::kRoot = QStringLiteral("kestravaHEXC");
const QString TExplorerSettings::kRecentSection = QStringLiteral("explorerx.MRUList");

namespace {

// Joins the two parts with a dot, so Key("ElTree1", "Items2.Caption") gives
// "ElTree1.Items2.Caption".
QString Key(const char* component, const QString& property) {
  return QString::fromLatin1(component) + u'.' + property;
}
}  // namespace

QString TExplorerSettings::FilePath() { return TAppPath::GetPath() + kFileName; }

bool TExplorerSettings::Load(const QString& fileName) {
  const ProfileIni ini(fileName);
  // This check runs before anything is cleared, so a file without the section leaves every member
  // as it was.
  if (!ini.SectionExists(kRoot)) return false;
  const auto text = [&](const QString& key) { return ini.ReadString(kRoot, key, QString()); };
  const int favourites = ini.ReadInteger(kRoot, Key("ElTree1", "Items.Count"), 0);
  Favourites.clear();
  for (int i = 0; i < favourites; ++i) {
    TFavourite f{text(Key("ElTree1", QStringLiteral("Items%1.Caption").arg(i))),
                 text(Key("ElTree1", QStringLiteral("Items%1.Drive").arg(i)))};
    // An entry whose caption and folder are both empty is dropped. One with a caption but no
    // folder is kept, and it counts as a placeholder because Placeholder() tests only the folder.
    if (!f.Label.isEmpty() || !f.Folder.isEmpty()) Favourites.push_back(f);
  }
  // A list that comes out empty still gets the placeholder, as TFavourites keeps it.
  if (Favourites.empty()) Favourites.push_back({TFavourites::kPlaceholder, {}});
  SearchHistory.clear();
  const int history = ini.ReadInteger(kRoot, Key("searchfield", "Items.Count"), 0);
  for (int i = 0; i < history; ++i) {
    const QString entry = text(Key("searchfield", QStringLiteral("Items%1").arg(i)));
    if (!entry.isEmpty()) SearchHistory << entry;
  }
  LastFolder = text(Key("Edit1", "Text"));
  for (int i = 0; i < 4; ++i) {
    // Speed button keys are numbered from 1 and have no component prefix, so i = 0 reads
    // "SpeedButton1.Down".
    SpeedButtons[size_t(i)] = ini.ReadBool(kRoot, QStringLiteral("SpeedButton%1.Down").arg(i + 1), false);
    ViewItems[size_t(i)] = ini.ReadBool(kRoot, Key(kViewItems[i], "Checked"), false);
  }
  return true;
}

bool TExplorerSettings::Save(const QString& fileName) const {
  ProfileIni ini(fileName);
  // The section is erased first so that no keys from a longer earlier list stay in the file.
  ini.EraseSection(kRoot);
  bool ok = ini.WriteInteger(kRoot, Key("ElTree1", "Items.Count"), int(Favourites.size()));
  for (int i = 0; i < int(Favourites.size()); ++i) {
    const TFavourite& f = Favourites[size_t(i)];
    // Each write comes before `&& ok`, so one failure does not skip the writes after it. The
    // result is false if any write failed.
    ok = ini.WriteString(kRoot, Key("ElTree1", QStringLiteral("Items%1.Caption").arg(i)), f.Label) && ok;
    ok = ini.WriteString(kRoot, Key("ElTree1", QStringLiteral("Items%1.Drive").arg(i)), f.Folder) && ok;
  }
  ok = ini.WriteInteger(kRoot, Key("searchfield", "Items.Count"), int(SearchHistory.size())) && ok;
  for (int i = 0; i < SearchHistory.size(); ++i)
    ok = ini.WriteString(kRoot, Key("searchfield", QStringLiteral("Items%1").arg(i)), SearchHistory[i]) && ok;
  ok = ini.WriteString(kRoot, Key("Edit1", "Text"), LastFolder) && ok;
  for (int i = 0; i < 4; ++i) {
    ok = ini.WriteBool(kRoot, QStringLiteral("SpeedButton%1.Down").arg(i + 1), SpeedButtons[size_t(i)]) && ok;
    ok = ini.WriteBool(kRoot, Key(kViewItems[i], "Checked"), ViewItems[size_t(i)]) && ok;
  }
  return ok;
}

QStringList NapsterSharedFolders(Registry& machine) {
  if (!machine.OpenKeyReadOnly(QStringLiteral("\\Software\\Napster"))) return {};
  const QString user = machine.ReadString(QStringLiteral("CurrentUser"));
  // The key is closed before the second key is opened on the same object.
  machine.CloseKey();
  // A user name containing a backslash would add levels to the key path built below, so it is
  // refused along with an empty name.
  if (user.isEmpty() || user.contains(u'\\')) return {};
  if (!machine.OpenKeyReadOnly(QStringLiteral("\\Software\\Napster\\") + user + QStringLiteral("\\Shared")))
    return {};
  // Only value names are read, not their data. mid(0, 4) keeps the first four, or fewer if there
  // are fewer.
  QStringList names = machine.GetValueNames().mid(0, 4);
  machine.CloseKey();
  return names;
}

}  // namespace qv
