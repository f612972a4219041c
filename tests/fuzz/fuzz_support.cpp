#include "tests/fuzz/fuzz_support.h"

#include <QFile>
#include <QtGlobal>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/dialogs/dialogs.h"

namespace qv::fuzz {

namespace {

class QuietDialogs : public Dialogs {
 public:
  MsgResult show(const DialogRequest& request) override {
    for (unsigned bit = 1; bit <= mbYesToAll; bit <<= 1)
      if (request.buttons & bit) return resultForButton(MsgButton(bit));
    return MsgResult::None;
  }
};

// Qt's warnings about odd input (a seek past a buffer's end, say) would fill the log
// and slow every run; the fuzzer judges by crashes and sanitizer reports alone.
[[maybe_unused]] const bool silenced = [] {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return true;
}();

QTemporaryDir* dir = nullptr;

// libFuzzer ends a run through exit(): the folder goes then.
void removeFolder() {
  delete dir;
  dir = nullptr;
}

QTemporaryDir& folder() {
  if (!dir) {
    // Every run writes its input to a file: in memory that costs microseconds, on disk
    // it would set the pace.
    const QString shm = QStringLiteral("/dev/shm");
    dir = QFileInfo(shm).isWritable() ? new QTemporaryDir(shm + QStringLiteral("/qv-fuzz-XXXXXX")) : new QTemporaryDir();
    std::atexit(removeFolder);
  }
  return *dir;
}

}  // namespace

QString workDir() { return folder().path() + QLatin1Char('/'); }

QString writeInput(const uint8_t* data, size_t size, const QString& name) {
  const QString path = workDir() + name;
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(reinterpret_cast<const char*>(data), qint64(size));
  return path;
}

void quietDialogs() {
  static QuietDialogs dialogs;
  Dialogs::install(&dialogs);
}

}  // namespace qv::fuzz
