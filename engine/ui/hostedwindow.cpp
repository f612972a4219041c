#include "engine/ui/hostedwindow.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

// How many jobs hold the window hidden, kept on the window itself.
const char* const kJobHides = "qvJobHides";

int jobHides(const QWidget* window) { return window->property(kJobHides).toInt(); }

// Ends the showing when the watched window hides for any reason but a job or the desktop.
class CloseWatch : public QObject {
 public:
  CloseWatch(QWidget* watched, QEventLoop& loop) : loop_(loop) {
    watched->installEventFilter(this);
    connect(watched, &QObject::destroyed, &loop, &QEventLoop::quit);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && !event->spontaneous() && !qv::HiddenForJob(static_cast<QWidget*>(watched)))
      loop_.quit();
    return false;
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

namespace qv {

void HideForJob(QWidget* window) {
  if (!window) return;
  // Counted before the hide, so that whoever watches the hide already sees why.
  window->setProperty(kJobHides, jobHides(window) + 1);
  window->hide();
}

void ShowAfterJob(QWidget* window) {
  if (!window) return;
  const int hides = jobHides(window);
  window->setProperty(kJobHides, hides > 1 ? QVariant(hides - 1) : QVariant());
  window->show();
  // It had the focus when the job took it away; the desktop would not hand it back.
  if (!HiddenForJob(window)) {
    window->raise();
    window->activateWindow();
  }
}

bool HiddenForJob(const QWidget* window) { return window && jobHides(window) > 0; }

void ShowHostedModal(QWidget* window) {
  if (!window) return;
  const QPointer<QWidget> guard(window);
  const Qt::WindowModality modality = window->windowModality();
  if (window->isVisible() && modality != Qt::ApplicationModal) window->hide();  // modality takes effect at a show
  window->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  CloseWatch watch(window, loop);
  window->show();
  if (window->isVisible()) loop.exec();
  if (guard) {
    guard->removeEventFilter(&watch);
    guard->setWindowModality(modality);
  }
}

}  // namespace qv
