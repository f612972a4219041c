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

DesktopScreenSaver::~DesktopScreenSaver() {
  Release();
  context_.reset();  // answers still on their way find no receiver
}

void DesktopScreenSaver::Inhibit(const QString& reason) {
  if (held_) return;
  held_ = true;
  const uint64_t request = ++request_;
  const QDBusConnection* bus = Bus();
  if (!bus) return;  // no session bus: nothing to ask
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
  const QString application =
      QCoreApplication::applicationName().isEmpty() ? QStringLiteral("quorvane") : QCoreApplication::applicationName();
  call << application << reason;
  auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call, kCallTimeoutMs), context_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                   [this, request](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     const QDBusPendingReply<uint32_t> reply = *finished;
                     if (reply.isError()) return;  // no service, or it refused: the job runs as before
                     const uint32_t cookie = reply.value();
                     if (held_ && request == request_)
                       cookie_ = cookie;
                     else
                       UnInhibit(cookie);  // released before the answer came
                   });
}

void DesktopScreenSaver::Release() {
  if (!held_) return;
  held_ = false;
  if (cookie_) UnInhibit(*std::exchange(cookie_, std::nullopt));
}

void DesktopScreenSaver::UnInhibit(uint32_t cookie) {
  const QDBusConnection* bus = Bus();
  if (!bus) return;
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kInterface), QStringLiteral("UnInhibit"));
  call << cookie;
  // Nothing to learn from the answer.
  call.setAutoStartService(false);
  bus->asyncCall(call, kCallTimeoutMs);
}

}  // namespace qv
