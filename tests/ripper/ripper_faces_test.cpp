// Every window of the ripper, built headless and shown: no control hides another, every
// control lies in its parent, every caption fits, and no label takes outside text for
// markup; and read as a screen reader reads it: each control named, none by its value,
// every clickable thing a button the reader can press. QV_FACE_SHOTS=<folder> also saves
// a picture of each window there.
#include <QFile>
#include <functional>
#include <memory>

#include "platform/audio/waveformat.h"
#include "platform/cddb/cddb_client.h"
#include "ripper/cdconfig.h"
#include "ripper/cdcopy.h"
#include "ripper/cddbdlg.h"
#include "ripper/cddbpro.h"
#include "ripper/cddbsel.h"
#include "ripper/cdisrc.h"
#include "ripper/cdmain.h"
#include "ripper/waveformatdlg.h"
#include "tests/ripper/audio_disc.h"
#include "tests/ripper/ripper_window.h"
#include "tests/support/accessibility.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/qtest_main.h"

class RipperFacesTest : public QObject {
  Q_OBJECT

  qv::test::AudioDisc disc_;
  std::unique_ptr<TCDMainForm> form_;

  // What a screen reader finds wrong in the window, each line led by `name`.
  static QStringList unnamed(const QWidget& window, const char* name) {
    QStringList faults;
    for (const QString& f : qv::test::accessibilityFaults(&window)) faults << QLatin1String(name) + QStringLiteral(": ") + f;
    return faults;
  }

  void check(QWidget& window, const char* name, const qv::test::LayoutAllowances& allow = {}) {
    const QStringList faults = qv::test::showAndCheck(&window, QLatin1String(name), allow) + unnamed(window, name);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    window.hide();
  }
  // The CDDB windows show the server's texts; how their labels take text is their own
  // business (they are checked with the CDDB exchange), here only their placement.
  void checkPlacement(QWidget& window, const char* name) {
    QStringList faults = qv::test::showAndCheck(&window, QLatin1String(name));
    faults.removeIf([](const QString& f) { return f.contains(QLatin1String("takes its text for markup")); });
    faults << unnamed(window, name);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    window.hide();
  }

 private slots:
  void init() {
    QFile::remove(qv::test::homeDir() + "registry.ini");
    form_ = qv::test::openRipperWindow(disc_);
  }
  void cleanup() { form_.reset(); }

  void mainWindow() {
    qv::test::LayoutAllowances allow;
    // The hidden track rows and the copy button lie below the client area on purpose.
    allow.mayLeaveParent << QStringLiteral("Panel1") << QStringLiteral("copybtn");
    allow.mayOverlap << QStringLiteral("Panel1") << QStringLiteral("copybtn");
    // The track list's columns (title, artist, times, ISRC) scroll sideways in its window.
    allow.mayScrollSideways << QStringLiteral("mainlist");
    check(*form_, "CDMainForm", allow);
  }
  void configWindow() {
    TConfigDlg w(*form_);
    check(w, "ConfigDlg");
  }
  void copyWindow() {
    TCopyDlg w(*form_);
    check(w, "CopyDlg");
  }
  void cddbWindow() {
    TCDDBDlg w(*form_);
    checkPlacement(w, "CDDBDlg");
  }
  void cddbChoice() {
    TCDDBSelectDlg w;
    checkPlacement(w, "CDDBSelectDlg");
  }
  void cddbProgress() {
    qv::cddb::CddbClient client;
    TCDDBProgress w(client, QStringLiteral("freedb.example"), nullptr);
    checkPlacement(w, "CDDBProgress");
  }
  void isrcWindow() {
    TCDISRCDlg w(form_.get());
    check(w, "CDISRCDlg");
  }
  void waveFormatWindow() {
    TWaveFormatDlg w(qv::WaveFormat{});
    check(w, "WaveFormatDlg");
  }
};

QV_QTEST_MAIN(RipperFacesTest)
#include "ripper_faces_test.moc"
