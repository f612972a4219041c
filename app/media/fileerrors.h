#pragma once
// The file errors the media readers raise and leave to their callers: a file that
// cannot be opened, and a read that ends before the bytes it needs.
#include <QFile>
#include <QString>
#include <stdexcept>

#include "platform/paths/regularfile.h"

namespace qv {

class EFileError : public std::runtime_error {
 public:
  explicit EFileError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class EFOpenError : public EFileError {
 public:
  using EFileError::EFileError;
};

class EReadError : public EFileError {
 public:
  using EFileError::EFileError;
};

// The words of a refusal to open `fileName`, `why` following its name ("is a named pipe
// (FIFO), not a regular file").
inline QString CannotOpenText(const QString& fileName, const QString& why) {
  return QStringLiteral("Cannot open file \"%1\". It %2.").arg(fileName, why);
}

// Opens a file the user chose (or a list names) for reading, only when it is a regular
// file, so a pipe, device or folder never holds the window that asked. Throws EFOpenError
// whose words say what stands there instead ("... It is a named pipe (FIFO), not a
// regular file.").
inline void OpenForReading(QFile& file, const QString& fileName) {
  QString why;
  if (!OpenRegularFile(file, fileName, &why)) throw EFOpenError(CannotOpenText(fileName, why));
}

}  // namespace qv
