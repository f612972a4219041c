#pragma once
// An INI file with Windows profile semantics: sections and keys are matched without
// regard to case, the first match wins, values are trimmed (and lose one pair of
// enclosing quotes), lines that are neither are kept as they stand. Text on disk is
// Windows-1252 where that holds it, UTF-8 otherwise; UTF-8 is tried first on reading
// (platform/text/cp1252.h). Every write goes to disk at once, as the profile calls do, through a
// temporary file and a rename so a crash never leaves half a file.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qv {

class ProfileIni {
 public:
  explicit ProfileIni(QString fileName);

  const QString& fileName() const { return fileName_; }

  QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
  int ReadInteger(const QString& section, const QString& key, int fallback) const;
  bool ReadBool(const QString& section, const QString& key, bool fallback) const;
  double ReadFloat(const QString& section, const QString& key, double fallback) const;

  // False when the file could not be written.
  bool WriteString(const QString& section, const QString& key, const QString& value);
  bool WriteInteger(const QString& section, const QString& key, int value);
  bool WriteBool(const QString& section, const QString& key, bool value);
  bool WriteFloat(const QString& section, const QString& key, double value);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;  // the keys, in file order
  bool EraseSection(const QString& section);
  bool DeleteKey(const QString& section, const QString& key);
  // Why the last write failed ("No space left on device"); empty after a good one.
  const QString& ErrorString() const { return error_; }

 private:
  struct Line {
    QString raw;
    QString section;  // for a section header: its name
    QString key;      // for a key line: its key, trimmed
    QString value;    // for a key line: its value as read
    enum Kind { Other, Section, Key } kind = Other;
  };

  void load() const;
  bool save() const;
  // Index of the first header of the section, or -1.
  int findSection(const QString& section) const;
  // Index of the first key line in the section that starts at sectionIndex, or -1.
  int findKey(int sectionIndex, const QString& key) const;
  int sectionEnd(int sectionIndex) const;

  // What the file was when lines_ were read or written: reading again is skipped while the
  // file on disk is unchanged, as a settings window reads hundreds of keys in a row.
  struct Stamp {
    bool valid = false;
    int64_t size = 0, mtimeNs = 0, inode = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp currentStamp() const;

  QString fileName_;
  mutable std::vector<Line> lines_;
  mutable Stamp loaded_;
  mutable QString error_;
};

}  // namespace qv
