#pragma once
// The ripper's main window on a fresh fixture disc, read as after start, with its
// timers at rest so a test drives them.
#include <QTimer>
#include <memory>

#include "ripper/cdmain.h"
#include "tests/ripper/audio_disc.h"

namespace qv::test {

inline std::unique_ptr<TCDMainForm> openRipperWindow(AudioDisc& disc, const QString& recorderIni = QString()) {
  disc = makeAudioDisc(recorderIni);
  auto form = std::make_unique<TCDMainForm>();
  form->Timer1->stop();
  form->Timer2->stop();
  form->DevcomboChange();
  return form;
}

}  // namespace qv::test
