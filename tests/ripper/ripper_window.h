#pragma once
// The ripper's main window on a fresh fixture disc, read as after start, with its
// timers at rest so a test drives them.
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "ripper/cdmain.h"
#include "tests/ripper/audio_disc.h"
#include "tests/support/test_env.h"

namespace qv::test {

inline std::unique_ptr<TCDMainForm> openRipperWindow(AudioDisc& disc, const QString& recorderIni = QString()) {
  disc = makeAudioDisc(recorderIni);
  auto form = std::make_unique<TCDMainForm>();
  form->Timer1->stop();
  form->Timer2->stop();
  form->DevcomboChange();
  return form;
}

// Polls of whenModal that have not met their window yet.
inline std::vector<std::unique_ptr<QTimer>>& pendingPolls() {
  static std::vector<std::unique_ptr<QTimer>> polls;
  return polls;
}

// Runs `act` on the next modal window of type W once it is up (polling the event loop
// the modal window runs).
template <typename W, typename Act>
void whenModal(Act act) {
  auto* poll = new QTimer;
  pendingPolls().emplace_back(poll);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
      poll->stop();
      auto& polls = pendingPolls();
      for (auto it = polls.begin(); it != polls.end(); ++it)
        if (it->get() == poll) {
          it->release();
          polls.erase(it);
          break;
        }
      poll->deleteLater();
      act(*w);
    }
  });
  poll->start();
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
