#include "app/media/importlists.h"

#include <QDir>
#include <algorithm>
#include <QRegularExpression>
#include <QStringDecoder>

namespace qv::import {

bool HasMp3Extension(const QString& path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  const qsizetype cut = std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
  return dot > cut && path.mid(dot).compare(QLatin1String(".mp3"), Qt::CaseInsensitive) == 0;
}

namespace {
QString after(const QString& line, QChar c) {
  const qsizetype at = line.indexOf(c);
  return at < 0 ? QString() : line.mid(at + 1);
}
}  // namespace

QString TextAfterComma(const QString& line) { return after(line, u','); }
QString TextAfterEquals(const QString& line) { return after(line, u'='); }

QStringList TextLines(QByteArrayView data) {
  if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(data);
  if (utf8.hasError()) text = QStringDecoder("windows-1252").decode(data);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  QStringList lines = text.split(u'\n');
  // A final line end does not open another line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QString ResolveEntry(const QString& entry, const QString& playlistFolder) {
  QString path = entry.trimmed();
  path.replace(u'\\', u'/');
  // Only a "/" makes an entry absolute here: QDir would take an entry opening with ":"
  // for one of the program's own resources and never look beside the playlist.
  if (path.isEmpty() || path.startsWith(u'/')) return path;
  QString folder = playlistFolder;
  if (!folder.endsWith(u'/')) folder += u'/';
  return QDir::cleanPath(folder + path);
}

TImportEntries ReadM3U(QByteArrayView data, const QString& playlistFolder) {
  TImportEntries result;
  const QStringList lines = TextLines(data);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.isEmpty()) continue;
    if (!line.startsWith(u'#')) {
      result.Unsupported << line;
      continue;
    }
    if (!line.contains(QLatin1String("EXTINF:"))) continue;
    // The title is the player's, the length is measured from the file itself.
    const QString entry = i + 1 < lines.size() ? lines[++i] : QString();
    if (HasMp3Extension(entry)) result.Paths << ResolveEntry(entry, playlistFolder);
  }
  return result;
}

TImportEntries ReadPLS(QByteArrayView data, const QString& playlistFolder) {
  static const QRegularExpression fileKey(QStringLiteral(R"(^\s*File\d+\s*=)"), QRegularExpression::CaseInsensitiveOption);
  TImportEntries result;
  for (const QString& line : TextLines(data)) {
    if (!fileKey.match(line).hasMatch()) continue;
    const QString entry = TextAfterEquals(line);
    if (HasMp3Extension(entry)) result.Paths << ResolveEntry(entry, playlistFolder);
  }
  return result;
}

}  // namespace qv::import
