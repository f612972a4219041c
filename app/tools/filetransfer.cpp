#include "app/tools/filetransfer.h"

#include <QDir>
#include <QFileInfo>

#include "platform/dialogs/dialogs.h"

namespace qv {

std::vector<TTransferOutcome> TFileTransfer::Run(const QStringList& sources) const {
  std::vector<TTransferOutcome> outcomes;
  outcomes.reserve(size_t(sources.size()));
  for (int i = 0; i < sources.size(); ++i) {
    if (OnItem) OnItem(i);
    TCopyFile copier;
    copier.CopyOrMove = Mode;
    copier.RequestOrSilent = swCRequest;
    copier.BackupOrThrow = swCThrow;
    copier.OnConflict = OnConflict;
    copier.OnDialog = OnDialog ? OnDialog : [](const QString&) {};
    copier.Source = sources[i];
    copier.Destination = QDir(TargetFolder).filePath(QFileInfo(sources[i]).fileName());
    TTransferOutcome outcome;
    outcome.Result = copier.Execute();
    if (outcome.Result == TCopyResult::Done) outcome.Destination = copier.FinalDestination();
    if (outcome.Result == TCopyResult::Failed) outcome.Error = copier.LastError();
    outcomes.push_back(outcome);
  }
  return outcomes;
}

TConflictChoice AskConflict(const QString& destination) {
  DialogRequest request;
  request.type = MsgType::Confirmation;
  request.caption = captionForType(MsgType::Confirmation);
  request.text = QStringLiteral("%1 already exists.\nReplace it, skip this file, or keep both?")
                     .arg(QDir::toNativeSeparators(destination));
  request.buttons = mbYes | mbNo | mbAll;
  request.buttonTexts = {{mbYes, QStringLiteral("&Replace")},
                         {mbNo, QStringLiteral("&Skip")},
                         {mbAll, QStringLiteral("&Keep Both")}};
  switch (Dialogs::instance().show(request)) {
    case MsgResult::Yes: return TConflictChoice::Replace;
    case MsgResult::All: return TConflictChoice::KeepBoth;
    default: return TConflictChoice::Skip;  // Skip, or the box closed: nothing changes
  }
}

}  // namespace qv
