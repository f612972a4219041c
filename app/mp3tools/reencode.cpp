/*
 * Encodes a WAV into MP3 through the coder. The output goes to the target name plus ".part" and is
 * renamed over the target only after a complete, uncancelled run. Every exit that does not rename
 * removes the partial file.
 */
#include "app/mp3tools/reencode.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "app/encoder/lamecoder.h"

namespace qv {

void EncodeToMp3(TLameCoder& coder, const QString& wav, const QString& target, TMMTrigger::Control& control) {
  const QString part = target + QStringLiteral(".part");
  coder.InputFiles() = QStringList{wav};
  coder.OutputFiles() = QStringList{part};
  // The coder stops after the chunk under way once the trigger is cancelled.
  coder.OnProgress = [&control](TLameCoder* sender, uint16_t percent) {
    control.SetProgress(percent);
    if (control.Cancelled()) sender->Cancel();
  };
  // Clears the progress handler on every exit, thrown or not, so the coder never calls a lambda
  // that holds a control this function has already given back.
  struct Unbind {
    TLameCoder& coder;
    ~Unbind() { coder.OnProgress = nullptr; }
  } unbind{coder};
  try {
    coder.Process();
  } catch (...) {
    QFile::remove(part);
    throw;
  }
  if (control.Cancelled()) {
    QFile::remove(part);
    return;
  }
  if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
    // Read before the removal below, which may itself change errno.
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(part);
    throw std::runtime_error(QStringLiteral("Cannot write file \"%1\". %2").arg(target, why).toStdString());
  }
}

}  // namespace qv
