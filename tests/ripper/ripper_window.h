#pragma once
// The ripper's main window on a fresh fixture disc, read as after start, with its
// timers at rest so a test drives them.
#include <QFile>
#include <QTest>
#include <QTimer>
#include <memory>

#include "ripper/cdmain.h"
#include "tests/ripper/audio_disc.h"
#include "tests/support/test_env.h"
#include "tests/support/when_modal.h"

namespace qv::test {

// On the disc whose recorder is on the ASPI bus already (loadDisc).
inline std::unique_ptr<TCDMainForm> openRipperWindowOnTheBus() {
  auto form = std::make_unique<TCDMainForm>();
  form->Timer1->stop();
  form->Timer2->stop();
  form->DevcomboChange();
  return form;
}

inline std::unique_ptr<TCDMainForm> openRipperWindow(AudioDisc& disc, const QString& recorderIni = QString()) {
  disc = makeAudioDisc(recorderIni);
  return openRipperWindowOnTheBus();
}

// A window test starts with no settings left by the test before and no boxes scripted.
inline void startWindowTest() {
  QFile::remove(homeDir() + "registry.ini");
  dialogs().clear();
}

// A window test ends with every whenModal met by its window and every scripted box shown.
inline void endWindowTest() {
  const size_t unmet = pendingPolls().size();
  pendingPolls().clear();
  QCOMPARE(unmet, size_t(0));
  QCOMPARE(dialogs().pending(), size_t(0));
}

}  // namespace qv::test
