#pragma once
// Reports one kind of event of a widget to a handler, without subclassing the widget:
// a key pressed in a field, a window closed, the mouse moving over a button.
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace qv {

class EventWatch : public QObject {
 public:
  // Lives as long as the watched widget.
  EventWatch(QWidget* watched, QEvent::Type type, std::function<void()> report)
      : QObject(watched), type_(type), report_(std::move(report)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) report_();
    return false;
  }

 private:
  QEvent::Type type_;
  std::function<void()> report_;
};

}  // namespace qv
