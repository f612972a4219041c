#include "platform/ini/profileini.h"

#include <QFile>
#include <sys/stat.h>

#include "platform/paths/regularfile.h"
#include "platform/paths/savefile.h"
#include "platform/text/cp1252.h"

namespace qv {

namespace {

QString unquoted(QString value) {
  value = value.trimmed();
  if (value.size() >= 2 && (value.front() == value.back()) &&
      (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
    return value.mid(1, value.size() - 2);
  return value;
}

}  // namespace

ProfileIni::ProfileIni(QString fileName) : fileName_(std::move(fileName)) {}

ProfileIni::Stamp ProfileIni::currentStamp() const {
  struct stat st;
  if (::stat(QFile::encodeName(fileName_).constData(), &st) != 0) return {};
  return {true, int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_ino)};
}

void ProfileIni::load() const {
  const Stamp now = currentStamp();
  if (now.valid && now == loaded_) return;
  loaded_ = now;
  lines_.clear();
  // A pipe or device in the file's place reads as no file: it would never end.
  QFile f;
  if (!OpenRegularFile(f, fileName_)) return;
  const QString text = text::decodeLegacyText(f.readAll());
  const QStringList raws = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < raws.size(); ++i) {
    QString raw = raws[i];
    if (raw.endsWith(QLatin1Char('\r'))) raw.chop(1);
    if (i == raws.size() - 1 && raw.isEmpty()) break;  // the final line break
    Line line;
    line.raw = raw;
    const QString t = raw.trimmed();
    if (t.startsWith(QLatin1Char('['))) {
      const qsizetype close = t.indexOf(QLatin1Char(']'));
      line.kind = Line::Section;
      line.section = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    } else if (!t.startsWith(QLatin1Char(';'))) {
      const qsizetype eq = raw.indexOf(QLatin1Char('='));
      if (eq > 0) {
        line.kind = Line::Key;
        line.key = raw.left(eq).trimmed();
        line.value = raw.mid(eq + 1);
      }
    }
    lines_.push_back(std::move(line));
  }
}

bool ProfileIni::save() const {
  QString text;
  for (const Line& line : lines_) {
    text += line.raw;
    text += QStringLiteral("\r\n");
  }
  // Through a temporary file: a failed write (a full disk) leaves the old file whole.
  error_.clear();
  const bool ok = SaveWholeFile(fileName_, text::encodeLegacyText(text), &error_);
  loaded_ = ok ? currentStamp() : Stamp{};
  return ok;
}

int ProfileIni::findSection(const QString& section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::Section && lines_[i].section.compare(section, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

int ProfileIni::sectionEnd(int sectionIndex) const {
  size_t i = static_cast<size_t>(sectionIndex) + 1;
  while (i < lines_.size() && lines_[i].kind != Line::Section) ++i;
  return static_cast<int>(i);
}

int ProfileIni::findKey(int sectionIndex, const QString& key) const {
  const int end = sectionEnd(sectionIndex);
  for (int i = sectionIndex + 1; i < end; ++i)
    if (lines_[i].kind == Line::Key && lines_[i].key.compare(key.trimmed(), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString ProfileIni::ReadString(const QString& section, const QString& key, const QString& fallback) const {
  load();
  const int s = findSection(section);
  if (s < 0) return fallback;
  const int k = findKey(s, key);
  return k < 0 ? fallback : unquoted(lines_[k].value);
}

int ProfileIni::ReadInteger(const QString& section, const QString& key, int fallback) const {
  const QString v = ReadString(section, key, QString());
  bool ok = false;
  int n = v.toInt(&ok);
  if (!ok && v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) n = v.mid(2).toInt(&ok, 16);
  return ok ? n : fallback;
}

bool ProfileIni::ReadBool(const QString& section, const QString& key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

double ProfileIni::ReadFloat(const QString& section, const QString& key, double fallback) const {
  bool ok = false;
  const double d = ReadString(section, key, QString()).toDouble(&ok);
  return ok ? d : fallback;
}

bool ProfileIni::WriteString(const QString& section, const QString& key, const QString& value) {
  load();
  int s = findSection(section);
  Line kl;
  kl.kind = Line::Key;
  kl.key = key.trimmed();
  kl.value = value;
  kl.raw = kl.key + QLatin1Char('=') + value;
  if (s < 0) {
    Line sl;
    sl.kind = Line::Section;
    sl.section = section;
    sl.raw = QLatin1Char('[') + section + QLatin1Char(']');
    lines_.push_back(sl);
    lines_.push_back(kl);
  } else {
    const int k = findKey(s, key);
    if (k >= 0) {
      lines_[k] = kl;
    } else {
      // After the section's last key, so blank lines between sections stay where they were.
      int at = sectionEnd(s);
      while (at - 1 > s && lines_[at - 1].kind == Line::Other && lines_[at - 1].raw.trimmed().isEmpty()) --at;
      lines_.insert(lines_.begin() + at, kl);
    }
  }
  return save();
}

bool ProfileIni::WriteInteger(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool ProfileIni::WriteBool(const QString& section, const QString& key, bool value) {
  return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool ProfileIni::WriteFloat(const QString& section, const QString& key, double value) {
  return WriteString(section, key, QString::number(value, 'g', 15));
}

bool ProfileIni::SectionExists(const QString& section) const {
  load();
  return findSection(section) >= 0;
}

bool ProfileIni::ValueExists(const QString& section, const QString& key) const {
  load();
  const int s = findSection(section);
  return s >= 0 && findKey(s, key) >= 0;
}

QStringList ProfileIni::ReadSections() const {
  load();
  QStringList out;
  for (const Line& l : lines_)
    if (l.kind == Line::Section) {
      bool seen = false;
      for (const QString& o : out) seen = seen || o.compare(l.section, Qt::CaseInsensitive) == 0;
      if (!seen) out << l.section;
    }
  return out;
}

QStringList ProfileIni::ReadSection(const QString& section) const {
  load();
  QStringList out;
  const int s = findSection(section);
  if (s < 0) return out;
  const int end = sectionEnd(s);
  for (int i = s + 1; i < end; ++i)
    if (lines_[i].kind == Line::Key) {
      bool seen = false;
      for (const QString& o : out) seen = seen || o.compare(lines_[i].key, Qt::CaseInsensitive) == 0;
      if (!seen) out << lines_[i].key;
    }
  return out;
}

bool ProfileIni::EraseSection(const QString& section) {
  load();
  bool changed = false;
  for (int s = findSection(section); s >= 0; s = findSection(section)) {
    lines_.erase(lines_.begin() + s, lines_.begin() + sectionEnd(s));
    changed = true;
  }
  return changed ? save() : true;
}

bool ProfileIni::DeleteKey(const QString& section, const QString& key) {
  load();
  const int s = findSection(section);
  if (s < 0) return true;
  const int k = findKey(s, key);
  if (k < 0) return true;
  lines_.erase(lines_.begin() + k);
  return save();
}

}  // namespace qv
