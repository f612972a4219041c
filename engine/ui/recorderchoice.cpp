#include "engine/ui/recorderchoice.h"

#include <QCheckBox>
#include <QComboBox>

#include "engine/scsi/drivedata.h"
#include "platform/dialogs/dialogs.h"

void FillWriteSpeeds(QComboBox* box, const TDriveData& recorder) {
  box->clear();
  if (recorder.WriteSpeeds)
    for (const TSpeedEntry& entry : *recorder.WriteSpeeds) box->addItem(entry.Text, entry.KBps);
  box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

void ConfirmEjectOff(QCheckBox* eject) {
  if (eject->isChecked()) return;
  const qv::MsgResult answer = qv::MessageDlg(
      QStringLiteral("A recording operation requires that the drive's cache memory be emptied.  If you disable this "
                     "feature, you may need to manually eject and re-insert your CD to zero cache memory in between "
                     "burning operations.  Are you sure you want to do this?"),
      qv::MsgType::Warning, qv::mbYesNo);
  if (answer != qv::MsgResult::Yes) eject->setChecked(true);
}
