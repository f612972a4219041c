#pragma once
// Sees every event of one type that one object receives, after the program's own filters
// of the whole application have acted on it.
#include <QEvent>
#include <QObject>
#include <functional>

namespace qv::test {

// Calls `seen` with `target` each time it receives an event of `type`, while both live.
class EventWatch : public QObject {
 public:
  EventWatch(QObject* target, QEvent::Type type, std::function<void(QObject*)> seen)
      : QObject(target), type_(type), seen_(std::move(seen)) {
    target->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == type_) seen_(watched);
    return false;
  }

 private:
  QEvent::Type type_;
  std::function<void(QObject*)> seen_;
};

}  // namespace qv::test
