#pragma once
// Acts on a modal window once it is up: the code under test is then inside the window's
// own event loop, and only a poll of that loop reaches it.
#include <QApplication>
#include <QTimer>
#include <memory>
#include <vector>

namespace qv::test {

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

}  // namespace qv::test
