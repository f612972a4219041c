#pragma once
// The work of the file transfer window: every file of a list copied or moved into one
// folder with the file copier. A name conflict is the owner's to settle (replace, skip,
// keep both); a file that fails stops nothing but itself.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/tools/copyfile.h"

namespace qv {

struct TTransferOutcome {
  TCopyResult Result = TCopyResult::Failed;
  QString Destination;  // where the file is now, after Done
  QString Error;        // after Failed
};

class TFileTransfer {
 public:
  TCopyOrMove Mode = swCMove;
  QString TargetFolder;
  std::function<TConflictChoice(const QString& destination)> OnConflict;
  std::function<void(const QString& message)> OnDialog;  // a failed file
  std::function<void(int index)> OnItem;                 // before each file

  // One outcome per source, in order.
  std::vector<TTransferOutcome> Run(const QStringList& sources) const;
};

// The conflict question as one box: Replace, Skip or Keep Both.
TConflictChoice AskConflict(const QString& destination);

}  // namespace qv
