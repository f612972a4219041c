/*
 * Refuses to write over the source or the playing track, asks before replacing a file, and gives
 * the name a save dialog proposes.
 */
#include "app/mp3tools/targetchecks.h"

#include <QFileInfo>

#include "platform/dialogs/dialogs.h"
#include "platform/paths/samefile.h"

namespace qv {

QString TargetRefusal(const QString& target, const QString& source, const QString& playing) {
  if (SameFile(target, source) || SameFile(target, playing)) return kSameSourceText;
  return {};
}

bool ConfirmReplace(const QString& target) {
  if (!QFileInfo::exists(target)) return true;
  return MessageDlg(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target), MsgType::Confirmation,
                    mbYesNo) == MsgResult::Yes;
}

QString SuggestedName(const QString& track) {
  const QFileInfo info(track);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Requiring dot > 0 keeps a leading-dot name whole: "a.b.mp3" gives "a.b", while ".mp3" stays
  // ".mp3".
  return dot > 0 ? name.left(dot) : name;
}

}  // namespace qv
