#pragma once
// The program folder as a main-window test starts each case from: only the theme track
// and the first-run marker, so no autosave, settings or kept list of an earlier case
// reaches the next, and no welcome box opens.
#include <QDir>
#include <QFile>
#include <QTest>

#include "app/mainwindow/master.h"
#include "platform/paths/apppath.h"
#include "tests/support/test_env.h"

namespace qv::test {

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

inline void resetHome() {
  QDir dir(TAppPath::GetPath());
  for (const QString& name : dir.entryList(QDir::Files))
    if (name != "quorvane.mp3") dir.remove(name);
  writeFile(Tmaster::FirstRunFileName(), "done");
  dialogs().clear();
}

}  // namespace qv::test
