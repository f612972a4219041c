// Every window of the main program but the main window itself, built headless and
// shown: no control hides another, every control lies in its parent, every caption fits,
// and no label takes outside text for markup. QV_FACE_SHOTS=<folder> also saves a picture
// of each window there, to be looked at. Every window, the main window too, is also read
// as a screen reader reads it: each control named, none by its value, every clickable
// thing a button the reader can press.
// (A failed check inside checkFace ends the slot: each window sits in its own block.)
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/export/netdirect.h"
#include "app/export/printview.h"
#include "app/mainwindow/aboutbox.h"
#include "app/mainwindow/filepropertiesdlg.h"
#include "app/mainwindow/master.h"
#include "app/mainwindow/mp3towav.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mp3toolswin/id32.h"
#include "app/mp3toolswin/id3master.h"
#include "app/mp3toolswin/mp32wav.h"
#include "app/mp3toolswin/mpegscaner.h"
#include "app/mp3toolswin/offline.h"
#include "app/tools/explorerhost.h"
#include "app/tools/forms/explorer.h"
#include "app/tools/forms/filexfer.h"
#include "app/widgets/hkprogressbar.h"
#include "engine/ui/binchunkerselector.h"
#include "engine/ui/cdexplorer.h"
#include "engine/ui/deviceinformation.h"
#include "engine/ui/drivechooser.h"
#include "engine/ui/driveselector.h"
#include "engine/ui/filesectorbrowser.h"
#include "engine/ui/fylesystembuilder.h"
#include "engine/ui/ripperselector.h"
#include "engine/ui/statusform.h"
#include "engine/ui/tocselector.h"
#include "engine/ui/trackbrowser.h"
#include "engine/ui/visualcueform.h"
#include "platform/audio/equalizerdialog.h"
#include "tests/app/mp3tools/mp3tools_fixture.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/support/accessibility.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/qtest_main.h"
#include "tests/support/window_audit.h"

namespace {

struct Host : qv::TExplorerHost {
  void ImportListedFiles(const QStringList&) override {}
  bool Playing() const override { return false; }
  void StopPlayback() override {}
  int Gauge74Position() const override { return 0; }
  int Gauge80Position() const override { return 0; }
  void EnableCapacityTimer() override {}
  void OpenOnlineSupport() override {}
};

// One window to check, with whatever it needs kept alive beside it.
struct Built {
  std::vector<std::shared_ptr<void>> keep;
  QWidget* window = nullptr;
  qv::test::LayoutAllowances allow;
  // Boxes the window shows when it opens on a machine without drives.
  QStringList boxes;
  Built() = default;
  Built(Built&&) = default;
  // The window goes before what it was built on.
  ~Built() {
    while (!keep.empty()) keep.pop_back();
  }
};

template <class T, class... A>
Built make(A&&... args) {
  auto w = std::make_shared<T>(std::forward<A>(args)...);
  Built b;
  b.window = w.get();
  b.keep.push_back(w);
  return b;
}

Built expecting(Built b, QStringList boxes) {
  b.boxes = std::move(boxes);
  return b;
}

// Buttons that lie below the client area on purpose, reached only with the keyboard.
Built keyboardOnly(Built b, QStringList names) {
  b.allow.mayLeaveParent = std::move(names);
  return b;
}

template <class T>
Built withStatus() {
  auto status = std::make_shared<TStatusForm>();
  Built b = make<T>(*status);
  b.keep.insert(b.keep.begin(), status);
  return b;
}

QString& mp3() {
  static QString path;
  return path;
}

// A window the main window owns, found by name in a shown main window.
Built ofMaster(const char* name) {
  auto master = std::make_shared<Tmaster>();
  master->SaveSettingsOnClose = false;
  master->show();
  Built b;
  if (!QTest::qWaitForWindowExposed(master.get())) return b;  // no window: the row fails
  b.keep.push_back(master);
  b.window = master->findChild<QWidget*>(QLatin1String(name));
  return b;
}

const std::vector<std::pair<const char*, std::function<Built()>>>& windows() {
  static const std::vector<std::pair<const char*, std::function<Built()>>> table = {
      {"StatusForm", [] { return make<TStatusForm>(); }},
      {"DeviceInformationForm", [] { return make<TDeviceInformationForm>(); }},
      {"TOCSelectorForm", [] { return make<TTOCSelectorForm>(); }},
      {"CDExplorerForm", [] { return make<TCDExplorerForm>(); }},
      // The test recorder holds a blank disc: the browser's first read, at LBA 0, fails.
      {"TrackBrowserForm", [] { return expecting(make<TTrackBrowserForm>(), {"Read Error @ LBA 0 "}); }},
      {"FileSectorBrowserForm",
       [] { return expecting(make<TFileSectorBrowserForm>(), {"outside of the image file"}); }},
      {"TrackRipperOptionsForm", [] { return withStatus<TTrackRipperOptionsForm>(); }},
      {"BinChunkerForm", [] { return withStatus<TBinChunkerForm>(); }},
      {"DriveSelectorForm", [] { return withStatus<TDriveSelectorForm>(); }},
      {"DriveChooserForm", [] { return withStatus<TDriveChooserForm>(); }},
      {"VisualCueForm",
       [] {
         // The layout keeps its designed width; its columns, each as wide as its caption,
         // scroll sideways.
         Built b = make<TVisualCueForm>();
         b.allow.mayScrollSideways = {"LayoutListView"};
         return b;
       }},
      {"FileSystemBuilderForm", [] { return make<TFileSystemBuilderForm>(); }},
      {"EqualizerDialog", [] { return make<qv::TMMEqualizerDialog>(); }},
      {"ProgressForm", [] { return make<TProgressForm>(); }},
      {"AboutBox",
       [] {
         Built b = make<Taboutx>();
         b.allow.mayShowMarkup << QStringLiteral("HomeLink");
         return b;
       }},
      {"FilePropertiesDlg", [] { return make<TFilePropertiesDlg>(mp3()); }},
      {"MP3ScanWindow", [] { return keyboardOnly(make<TMP3S>(mp3()), {"btnFile", "btnScan", "btnDecode"}); }},
      {"ID3v2Window", [] { return make<TID3V2X>(mp3()); }},
      {"ID3Window", [] { return make<Tid3x>(mp3()); }},
      {"MP3ToWavWindow", [] { return keyboardOnly(make<Tmp3wav>(mp3()), {"btnConvert"}); }},
      {"ReencoderWindow",
       [] {
         return keyboardOnly(make<TMpegEdit>(mp3(), QString()),
                             {"FileButton", "PreviewButton", "SaveButton", "StopButton"});
       }},
      {"ExplorerWindow",
       [] {
         auto host = std::make_shared<Host>();
         Built b = make<Texplorerx>(*host);
         b.keep.insert(b.keep.begin(), host);
         // Folder trees and file lists scroll sideways through deep folders and long names.
         b.allow.mayScrollSideways = {"PTShellList1", "ElTree1", "ElTree2"};
         return b;
       }},
      {"FileTransferWindow",
       [] {
         auto playlist = std::make_shared<TPlaylistModel>();
         Built b = make<Tfilexfer>(*playlist);
         b.keep.insert(b.keep.begin(), playlist);
         return b;
       }},
      {"WebLinksWindow",
       [] {
         auto links = std::make_shared<TNetDirect>();
         Built b;
         b.keep.push_back(links);
         b.window = links->Dialog();
         return b;
       }},
      {"PrintPreview",
       [] {
         const QString page = qv::test::tempDir() + "page.html";
         QFile f(page);
         f.open(QIODevice::WriteOnly);
         f.write("<html><body><p>Playlist</p></body></html>");
         f.close();
         auto printer = std::make_shared<QPrinter>();
         Built b = make<TIEPrint>(page, *printer);
         b.keep.insert(b.keep.begin(), printer);
         return b;
       }},
      {"AssignWindow", [] { return ofMaster("ToolWindow972"); }},
      {"PalvexWindow", [] { return ofMaster("ToolWindow973"); }},
      {"EqToolbar", [] { return ofMaster("EqToolbar"); }},
      {"NormalizerWindow",
       [] {
         Built b = ofMaster("master");
         auto* master = std::static_pointer_cast<Tmaster>(b.keep.front()).get();
         master->hide();
         auto normalizer = std::make_shared<Tmp3towavx>(master);
         b.keep.push_back(normalizer);
         b.window = normalizer.get();
         return keyboardOnly(std::move(b), {"btnConvert", "Button1", "Button3", "Button2", "MMGauge1"});
       }},
  };
  return table;
}

// The row's window shown, the boxes it shows on opening expected; row -1 is the main
// window itself, with the windows that hang off it. No window when it never showed.
Built shownWindow(int index) {
  Built built = index < 0 ? ofMaster("master") : windows()[size_t(index)].second();
  if (index < 0 && !built.keep.empty()) built.window = std::static_pointer_cast<Tmaster>(built.keep.front()).get();
  if (!built.window) return built;
  if (index >= 0)
    for (const QString& box : built.boxes) qv::test::dialogs().expectContaining(box);
  built.window->show();
  if (!QTest::qWaitForWindowExposed(built.window)) built.window = nullptr;
  return built;
}

// A box a window shows after a read off its thread comes when that read ends, which on
// a busy machine may be well after the window is drawn; the window stays alive until
// then, so the box is met here and not in the next row.
bool awaitBoxes() {
  return QTest::qWaitFor([] { return qv::test::dialogs().pending() == 0; }, 60000);
}

}  // namespace

class WindowFacesTest : public QObject {
  Q_OBJECT

  std::shared_ptr<qv::aspi::VirtualRecorder> recorder_;

 private slots:
  void initTestCase() {
    qputenv("QUORVANE_AUDIO_OUTPUT", "silent");
    Tmaster::SplashTime = 0;
    QFile marker(Tmaster::FirstRunFileName());
    QVERIFY(marker.open(QIODevice::WriteOnly));
    mp3() = qv::test::MakeToneMp3("face", 44100, 2, 1.0, {"--cbr", "-b", "128"});
    QVERIFY(!mp3().isEmpty());
    // One recorder on the bus, so the drive windows show a drive as a user sees them.
    recorder_ = qv::test::makeRecorder(qv::test::tempDir() + "recorder",
                                       "[identity]\nvendor=VIRTUAL\nproduct=RECORDER ONE\n");
    QVERIFY(recorder_);
    qv::test::discover({recorder_});
  }

  void everyWindowFits_data() {
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < windows().size(); ++i) QTest::newRow(windows()[i].first) << int(i);
  }

  void everyWindowFits() {
    QFETCH(int, index);
    const auto& [name, build] = windows()[size_t(index)];
    Built built = build();
    QVERIFY2(built.window, name);
    for (const QString& box : built.boxes) qv::test::dialogs().expectContaining(box);
    QVERIFY(built.window->isWindow());
    const QStringList faults = qv::test::showAndCheck(built.window, QLatin1String(name), built.allow);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    built.window->hide();
    QVERIFY2(awaitBoxes(), "an expected box never came");
  }

  void everyControlIsNamed_data() {
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < windows().size(); ++i) QTest::newRow(windows()[i].first) << int(i);
    QTest::newRow("MainWindow") << -1;
  }

  void everyControlIsNamed() {
    QFETCH(int, index);
    Built built = shownWindow(index);
    QVERIFY(built.window);
    const QStringList faults = qv::test::accessibilityFaults(built.window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    built.window->hide();
    QVERIFY2(awaitBoxes(), "an expected box never came");
  }

  // Each window as the keyboard, a screen reader and voice control meet it: every control
  // named, its name starting with the caption it shows, no two commands under one name,
  // and Escape closing the window it was pressed in and no other (a drop-down list's
  // Escape closing only the list). The main window's Escape closes the program.
  void everyWindowPassesTheAudit_data() { everyControlIsNamed_data(); }

  void everyWindowPassesTheAudit() {
    QFETCH(int, index);
    Built built = shownWindow(index);
    QVERIFY(built.window);
    // A job window stands while its job runs: Escape asks, as Cancel does. The runner of
    // work that cannot be cancelled stays until the work is done.
    qv::test::EscapeCloses closes = qv::test::EscapeCloses::Yes;
    if (qobject_cast<TProgressForm*>(built.window)) closes = qv::test::EscapeCloses::No;
    // The normalizer offers "Normalize" twice, each clearing the pending normalize.
    const QStringList oneCommand =
        built.window->objectName() == QLatin1String("mp3towavx") ? QStringList{"Button1", "Button3"} : QStringList{};
    if (auto* job = qobject_cast<TStatusForm*>(built.window)) {
      qv::test::dialogs().expect("Are you sure you want to cancel?", qv::MsgResult::No);
      QStringList faults = qv::test::escapeFaults(job, qv::test::EscapeCloses::No);
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
      QCOMPARE(qv::test::dialogs().pending(), size_t(0));
      job->AllowClose();
    }
    const QStringList faults = qv::test::windowAuditFaults(built.window, closes, oneCommand);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    built.window->hide();
    QVERIFY2(awaitBoxes(), "an expected box never came");
  }
};

QV_QTEST_MAIN(WindowFacesTest)
#include "window_faces_test.moc"
