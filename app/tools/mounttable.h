#pragma once
// The mounted file systems a scan of "all drives" or "the drive of a folder" walks.
// Mount points stand where drive letters stood; the kernel's own trees (/proc, /sys,
// /dev) are never walked.
#include <QByteArray>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

enum TScanDrive { sdHard, sdCDROM, sdRAM, sdNetwork, sdFloppy };

struct TMountPoint {
  QByteArray Dir;   // the mount point, unescaped
  QByteArray Type;  // the file system type
  QByteArray Source;
};

// Parses the text of /proc/self/mounts (octal escapes such as \040 undone).
std::vector<TMountPoint> ParseMounts(const QByteArray& text);
std::vector<TMountPoint> ReadMounts();
// The drive kind of a mount; none for the kernel's pseudo file systems.
std::optional<TScanDrive> DriveKind(const TMountPoint& m);
// True for /proc, /sys and /dev and everything below them.
bool IsKernelTree(std::string_view path);

// The mount that holds path (the longest mount point that is a prefix of it).
std::optional<TMountPoint> MountOf(const std::vector<TMountPoint>& mounts, const QByteArray& path);

}  // namespace qv
