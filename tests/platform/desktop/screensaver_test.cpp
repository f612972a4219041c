// The screen saver control against a private session bus (its own dbus-daemon): a
// stand-in for the desktop's org.freedesktop.ScreenSaver service sees the inhibition
// and its release with the cookie it gave; a release before the answer still gives the
// cookie back; a bus without the service, or no bus at all, changes nothing.
#include "platform/desktop/screensaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QtTest>

#include "tests/support/qtest_main.h"

namespace {

// What a desktop's screen-saver service does with the two calls, recorded.
class FakeScreenSaverService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  QStringList calls;
  uint32_t nextCookie = 41;

 public slots:
  uint Inhibit(const QString& application, const QString& reason) {
    ++nextCookie;
    calls << QStringLiteral("Inhibit %1 %2 -> %3").arg(application, reason).arg(nextCookie);
    return nextCookie;
  }
  void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

}  // namespace

class ScreenSaverTest : public QObject {
  Q_OBJECT

  QProcess daemon;
  QString address;
  FakeScreenSaverService service;

 private slots:
  void initTestCase() {
    daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    QVERIFY2(daemon.waitForStarted(10000), "dbus-daemon did not start");
    QTRY_VERIFY_WITH_TIMEOUT(daemon.canReadLine(), 10000);
    address = QString::fromLatin1(daemon.readLine()).trimmed();
    QVERIFY(!address.isEmpty());
    QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
    QVERIFY(desktop.isConnected());
    QVERIFY(desktop.registerObject(QString::fromLatin1(qv::DesktopScreenSaver::kPath), &service,
                                   QDBusConnection::ExportAllSlots));
  }
  void cleanupTestCase() {
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    QDBusConnection::disconnectFromBus(QStringLiteral("bare"));
    daemon.terminate();
    daemon.waitForFinished(5000);
  }
  void init() { service.calls.clear(); }
  // A case that failed half-way leaves no service behind for the next one.
  void cleanup() {
    QDBusConnection desktop(QStringLiteral("desktop"));
    const QString name = QString::fromLatin1(qv::DesktopScreenSaver::kService);
    if (desktop.interface()->isServiceRegistered(name)) desktop.unregisterService(name);
  }

  void inhibitsUntilReleased() {
    QDBusConnection desktop(QStringLiteral("desktop"));
    QVERIFY(desktop.registerService(QString::fromLatin1(qv::DesktopScreenSaver::kService)));
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("program"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvane"));
    {
      qv::DesktopScreenSaver saver(bus);
      saver.Inhibit(QStringLiteral("Recording a CD"));
      QVERIFY(saver.Held());
      saver.Inhibit(QStringLiteral("Recording a CD"));  // held once only
      QTRY_COMPARE(service.calls, QStringList({"Inhibit quorvane Recording a CD -> 42"}));
      saver.Release();
      QVERIFY(!saver.Held());
      QTRY_COMPARE(service.calls.size(), 2);
      QCOMPARE(service.calls.last(), QString("UnInhibit 42"));
      saver.Release();  // nothing held: nothing sent

      // Released before the service answered: the cookie goes back when it comes.
      saver.Inhibit(QStringLiteral("Recording a CD"));
      saver.Release();
      QTRY_COMPARE(service.calls.size(), 4);
      QCOMPARE(service.calls[3], QString("UnInhibit 43"));

      // Held when the control goes: released then.
      saver.Inhibit(QStringLiteral("Recording a CD"));
      QTRY_COMPARE(service.calls.size(), 5);
    }
    QTRY_COMPARE(service.calls.size(), 6);
    QCOMPARE(service.calls.last(), QString("UnInhibit 44"));

    // Gone before the service answered: the cookie still goes back when the answer comes.
    {
      qv::DesktopScreenSaver saver(bus);
      saver.Inhibit(QStringLiteral("Recording a CD"));
    }
    QTRY_COMPARE(service.calls.size(), 8);
    QCOMPARE(service.calls[6], QString("Inhibit quorvane Recording a CD -> 45"));
    QCOMPARE(service.calls[7], QString("UnInhibit 45"));
    QTest::qWait(100);
    QCOMPARE(service.calls.size(), 8);  // nothing more came
    QVERIFY(desktop.unregisterService(QString::fromLatin1(qv::DesktopScreenSaver::kService)));
  }

  // No desktop service on the bus, and no bus at all: the job's calls do nothing.
  void withoutAServiceNothingHappens() {
    QDBusConnection bare = QDBusConnection::connectToBus(address, QStringLiteral("bare"));
    QVERIFY(!bare.interface()->isServiceRegistered(QString::fromLatin1(qv::DesktopScreenSaver::kService)));
    qv::DesktopScreenSaver saver(bare);
    saver.Inhibit(QStringLiteral("Recording a CD"));
    QVERIFY(saver.Held());
    QTest::qWait(100);
    saver.Release();
    QVERIFY(!saver.Held());

    qv::DesktopScreenSaver unconnected(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                     QStringLiteral("none")));
    unconnected.Inhibit(QStringLiteral("Recording a CD"));
    unconnected.Release();
    QVERIFY(service.calls.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
  }
};

QV_QTEST_MAIN(ScreenSaverTest)
#include "screensaver_test.moc"
