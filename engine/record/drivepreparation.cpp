#include "engine/record/drivepreparation.h"

#include "platform/dialogs/dialogs.h"

namespace qv {

bool MakeDiscReady(BurnCommands& commands) {
  if (!commands.TestUnitReady()) return true;
  commands.StartStopUnit(QStringLiteral("Load"));
  if (!commands.TestUnitReady()) return true;
  MessageDlg(QStringLiteral("Test Unit Ready failed - Please make sure CD is in drive"), MsgType::Error, mbOK);
  commands.StartStopUnit(QStringLiteral("Stop"));
  commands.AllowMediumRemoval();
  commands.StartStopUnit(QStringLiteral("Eject"));
  return false;
}

}  // namespace qv
