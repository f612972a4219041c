// Looks at a folder's entries shared among threads, judged by lstat one at a time.
#include "app/tools/statbatch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/test_env.h"

namespace qv {
namespace {

// A folder of n entries cycling through the kinds a look meets: files of different
// sizes, a folder, a FIFO, a link to a missing target, and a name that is not there.
struct Folder {
  QString path;
  std::vector<std::string> names;
  int fd = -1;
  ~Folder() { if (fd >= 0) ::close(fd); }
};

void MakeFolder(Folder& f, const QString& name, int n) {
  f.path = test::tempDir() + name;
  QDir().mkpath(f.path);
  const QByteArray dir = QFile::encodeName(f.path);
  for (int i = 0; i < n; ++i) {
    const std::string entry = dir.toStdString() + "/e" + std::to_string(i);
    switch (i % 5) {
      case 0: case 1: {
        QFile file(QString::fromStdString(entry));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(i, 'x'));
        break;
      }
      case 2: ASSERT_EQ(::mkdir(entry.c_str(), 0755), 0); break;
      case 3: ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0); break;
      case 4: ASSERT_EQ(::symlink("missing target", entry.c_str()), 0); break;
    }
    f.names.push_back("e" + std::to_string(i));
  }
  f.names.push_back("not there");
  f.fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(f.fd, 0);
}

TEST(StatBatch, LooksMatchLstat) {
  const struct {
    const char* name;
    int entries;
    unsigned helpers;
  } rows[] = {{"few", 3, 2}, {"many", 100, 2}, {"many-alone", 100, 0}, {"many-one", 60, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Folder f;
    MakeFolder(f, QStringLiteral("statbatch-%1").arg(row.name), row.entries);
    TStatBatch batch(row.helpers);
    for (int round = 0; round < 3; ++round) {  // the same helpers take batch after batch
      std::vector<TStatBatch::Entry> entries(f.names.size());
      for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].Name = f.names[i].c_str();
        entries[i].Wanted = (i + round) % 7 != 0;
      }
      batch.Look(f.fd, entries, std::stop_token());
      for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(f.names[i]);
        const TStatBatch::Entry& e = entries[i];
        struct stat st;
        const bool there = ::fstatat(f.fd, e.Name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!e.Wanted) {
          EXPECT_FALSE(e.Found);
          continue;
        }
        ASSERT_EQ(e.Found, there);
        if (!there) continue;
        EXPECT_EQ(e.St.st_ino, st.st_ino);
        EXPECT_EQ(e.St.st_mode, st.st_mode);
        EXPECT_EQ(e.St.st_size, st.st_size);
        EXPECT_EQ(e.St.st_mtim.tv_sec, st.st_mtim.tv_sec);
      }
    }
  }
}

TEST(StatBatch, AStopLeavesTheRestUnlooked) {
  Folder f;
  MakeFolder(f, "statbatch-stop", 50);
  TStatBatch batch(2);
  std::vector<TStatBatch::Entry> entries(f.names.size());
  for (size_t i = 0; i < entries.size(); ++i) entries[i].Name = f.names[i].c_str();
  std::stop_source stop;
  stop.request_stop();
  batch.Look(f.fd, entries, stop.get_token());
  for (const TStatBatch::Entry& e : entries) EXPECT_FALSE(e.Found);
}

}  // namespace
}  // namespace qv
