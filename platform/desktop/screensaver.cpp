#include "platform/desktop/screensaver.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

namespace qv {

namespace {

// A service that does not answer must not keep a release waiting for long; the calls
// never block, this only bounds how long an answer is waited for.
constexpr int kCallTimeoutMs = 5000;

ScreenSaverControl* installed = nullptr;

}  // namespace

ScreenSaverControl& ScreenSaverControl::Instance() {
  if (installed) return *installed;
  // Never destroyed: a release at exit would talk to a bus being torn down, and the
  // desktop drops the inhibitions of a program that has gone.
  static DesktopScreenSaver* desktop = new DesktopScreenSaver;
  return *desktop;
}

void ScreenSaverControl::SetInstance(ScreenSaverControl* control) { installed = control; }

DesktopScreenSaver::DesktopScreenSaver() : context_(new QObject) {}

DesktopScreenSaver::DesktopScreenSaver(QDBusConnection bus)
    : bus_(std::move(bus)), lookedForSessionBus_(true), context_(new QObject) {}

const QDBusConnection* DesktopScreenSaver::Bus() {
  if (!lookedForSessionBus_) {
    lookedForSessionBus_ = true;
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) bus_ = QDBusConnection::sessionBus();
  }
  return bus_ && bus_->isConnected() ? &*bus_ : nullptr;
}

static void UnInhibitOn(const QDBusConnection& bus, uint32_t cookie) {
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(DesktopScreenSaver::kService),
                                                     QString::fromLatin1(DesktopScreenSaver::kPath),
                                                     QString::fromLatin1(DesktopScreenSaver::kInterface),
                                                     QStringLiteral("UnInhibit"));
  call << cookie;
  // Nothing to learn from the answer.
  call.setAutoStartService(false);
  bus.asyncCall(call, kCallTimeoutMs);
}

DesktopScreenSaver::~DesktopScreenSaver() {
  Release();
  // An Inhibit answer still on its way holds a cookie that must go back: its watcher
  // outlives this control (the application deletes what never finished at exit).
  if (QCoreApplication* app = QCoreApplication::instance()) {
    const QObjectList pending = context_->children();
    for (QObject* watcher : pending) watcher->setParent(app);
  }
  context_.reset();
}

void DesktopScreenSaver::Inhibit(const QString& reason) {
  if (state_->held) return;
  state_->held = true;
  const uint64_t request = ++state_->request;
  const QDBusConnection* bus = Bus();
  if (!bus) return;  // no session bus: nothing to ask
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
  const QString application =
      QCoreApplication::applicationName().isEmpty() ? QStringLiteral("quorvane") : QCoreApplication::applicationName();
  call << application << reason;
  auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call, kCallTimeoutMs), context_.get());
  // Only the shared state and the bus: this control may be gone when the answer comes.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [state = state_, bus = *bus, request](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     const QDBusPendingReply<uint32_t> reply = *finished;
                     if (reply.isError()) return;  // no service, or it refused: the job runs as before
                     const uint32_t cookie = reply.value();
                     if (state->held && request == state->request)
                       state->cookie = cookie;
                     else
                       UnInhibitOn(bus, cookie);  // released (or the control gone) before the answer came
                   });
}

void DesktopScreenSaver::Release() {
  if (!state_->held) return;
  state_->held = false;
  if (!state_->cookie) return;
  const uint32_t cookie = *std::exchange(state_->cookie, std::nullopt);
  if (const QDBusConnection* bus = Bus()) UnInhibitOn(*bus, cookie);
}

}  // namespace qv
