#pragma once
// A file the user chose (or a list or cue sheet names) is read only when it is a regular
// file. Opening a named pipe for reading waits until something writes to it, which would
// freeze the window that asked; a device such as /dev/zero never ends; a folder or socket
// holds no track. Every reader of a chosen file asks here first.
#include <QIODevice>
#include <QString>

class QFile;

namespace qv {

// Why `path` is not a regular file that can be read, as words that follow its name
// ("is a named pipe (FIFO), not a regular file"); empty when it is one. Looks at the
// file without opening it, then opens it without waiting and looks again, so a file
// swapped for a pipe in between is caught too. Never waits for another process.
QString RegularFileProblem(const QString& path);

// Opens `path` for reading when it is a regular file: the descriptor (blocking reads,
// closed on exec), or -1 with the words of RegularFileProblem in `problem` and errno
// set: the system's cause where there is one, EISDIR for a folder, EINVAL for any other
// thing that is not a regular file.
int OpenRegularFile(const QString& path, QString* problem = nullptr);
// The same into `file` (which then owns the descriptor), opened in `mode` (read-only, with
// flags such as Unbuffered). False with the words in `problem`.
bool OpenRegularFile(QFile& file, const QString& path, QString* problem = nullptr,
                     QIODevice::OpenMode mode = QIODevice::ReadOnly);

// What kind of thing other than a regular file stands at `path`, as words that follow its
// name; empty when nothing does or it is a regular file. Opens nothing. A file about to be
// written (replaced through a temporary name) is checked so: replacing a device, pipe or
// folder by a plain file is never what the user meant.
QString FileKindProblem(const QString& path);

}  // namespace qv
