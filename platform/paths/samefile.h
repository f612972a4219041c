#pragma once
// Whether two names lead to one file: through links, "..", a second mount of the same
// folder or a hard link. Windows that write a file the user names refuse a target that
// is their own source this way, as a plain comparison of the names misses all of these.
#include <QString>

namespace qv {

// True when both names lead to the same file. A name that does not exist yet is
// compared through its folder's canonical path.
bool SameFile(const QString& a, const QString& b);

}  // namespace qv
