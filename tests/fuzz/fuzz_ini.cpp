// INI files as the settings, playlists and recorder folders keep them.
#include "platform/ini/profileini.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = qv::fuzz::writeInput(data, size, QStringLiteral("input.ini"));
  qv::ProfileIni ini(path);
  const QStringList sections = ini.ReadSections();
  for (const QString& section : sections) {
    for (const QString& key : ini.ReadSection(section)) {
      ini.ReadString(section, key, {});
      ini.ReadInteger(section, key, 0);
      ini.ReadBool(section, key, false);
      ini.ReadFloat(section, key, 0.0);
    }
  }
  // Writing rewrites the file from what was read; a costly step, so only for some inputs.
  if (!sections.isEmpty() && size > 0 && data[0] == '[') {
    ini.WriteString(sections.front(), QStringLiteral("fuzz"), QStringLiteral("1"));
    ini.DeleteKey(sections.back(), QStringLiteral("fuzz"));
  }
  return 0;
}
