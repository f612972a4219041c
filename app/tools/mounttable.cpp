/*
 * Turns the kernel's mount list into mount points, gives each mount a drive kind for scans, and
 * finds the mount that holds a path. ParseMounts supplies the list that DriveKind and MountOf
 * read, and DriveKind uses IsKernelTree to give the kernel's own trees no kind.
 */
#include "app/tools/mounttable.h"

#include <QFile>

namespace qv {

namespace {
QByteArray Unescape(const QByteArray& s) {
  QByteArray out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    // A backslash followed by 0..3 starts a three-digit octal code: "\040" gives 0*64 + 4*8 + 0 =
    // 32, a space.
    if (s[i] == '\\' && i + 3 < s.size() + 0 && s[i + 1] >= '0' && s[i + 1] <= '3') {
      out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool Under(const QByteArray& path, const QByteArray& root) {
  // Root "/" needs its own test, because root + '/' would be "//", which no path starts with.
  if (root == "/") return path.startsWith('/');
  return path == root || path.startsWith(root + '/');
}
}  // namespace

std::vector<TMountPoint> ParseMounts(const QByteArray& text) {
  std::vector<TMountPoint> mounts;
  for (const QByteArray& line : text.split('\n')) {
    // The kernel separates fields by single spaces and escapes only space, tab, newline and
    // backslash in them: a carriage return, vertical tab or form feed is part of a name.
    QList<QByteArray> f = line.split(' ');
    f.removeIf([](const QByteArray& field) { return field.isEmpty(); });
    // Lines with fewer than three fields are skipped, such as the empty one after the last
    // newline; the fields are source, mount point and type, in that order.
    if (f.size() < 3) continue;
    mounts.push_back({Unescape(f[1]), f[2], Unescape(f[0])});
  }
  return mounts;
}

std::vector<TMountPoint> ReadMounts() {
  QFile f(QStringLiteral("/proc/self/mounts"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return ParseMounts(f.readAll());
}

std::optional<TScanDrive> DriveKind(const TMountPoint& m) {
  if (IsKernelTree(std::string_view(m.Dir.constData(), size_t(m.Dir.size())))) return std::nullopt;
  const QByteArray& t = m.Type;
  if (t == "iso9660" || t == "udf") return sdCDROM;
  if (t == "tmpfs" || t == "ramfs") return sdRAM;
  if (t.startsWith("nfs") || t == "cifs" || t == "smb3" || t == "smbfs" || t == "fuse.sshfs" ||
      t == "9p")
    return sdNetwork;
  const bool removableFs = t == "vfat" || t == "exfat" || t == "msdos" || t == "fuseblk";
  // A removable file system mounted elsewhere falls through to the /dev/ test below, so a vfat
  // partition at /boot/efi is sdHard.
  if (removableFs && (m.Dir.startsWith("/media/") || m.Dir.startsWith("/run/media/")))
    return sdFloppy;
  if (m.Source.startsWith("/dev/") || t == "overlay" || t == "zfs") return sdHard;
  return std::nullopt;
}

bool IsKernelTree(std::string_view path) {
  // Asked for every folder a scan enters: no allocation.
  const auto under = [&](std::string_view root) {
    return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
  };
  return under("/proc") || under("/sys") || under("/dev");
}

std::optional<TMountPoint> MountOf(const std::vector<TMountPoint>& mounts, const QByteArray& path) {
  std::optional<TMountPoint> best;
  for (const TMountPoint& m : mounts)
    if (Under(path, m.Dir) && (!best || m.Dir.size() >= best->Dir.size())) best = m;
  return best;
}

}  // namespace qv
