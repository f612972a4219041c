// The scanners against find and grep on one tree of 50,000 files (500 folders of 100,
// half of them MP3s of 4 KiB), with warm caches: a file scan for *.mp3 beside
// `find -iname '*.mp3'`, and a content scan with FirstEntryOnly beside
// `LC_ALL=C grep -rlFi --include='*.mp3'`. Every run of each includes delivering its
// reports. BM_WalkOnly is the walk without delivering, and BM_FindWithSizeAndDate is find
// looking at each file as the scanner must. Run from a release build:
//   bench_scanner --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/tools/scanner.h"

namespace {

constexpr int kFolders = 500;
constexpr int kFilesPerFolder = 100;

struct Tree {
  QTemporaryDir dir;
  Tree() {
    QByteArray body(4096, 'x');
    for (int f = 0; f < kFolders; ++f) {
      const QString folder = QStringLiteral("%1/artist %2/album %3").arg(dir.path()).arg(f % 50).arg(f);
      QDir().mkpath(folder);
      for (int i = 0; i < kFilesPerFolder; ++i) {
        const bool mp3 = i % 2 == 0;
        QFile file(QStringLiteral("%1/track %2.%3").arg(folder).arg(i).arg(mp3 ? "mp3" : "txt"));
        file.open(QIODevice::WriteOnly);
        body.replace(2000, 6, (f * kFilesPerFolder + i) % 10 == 0 ? "Needle" : "xxxxxx");
        file.write(body);
      }
    }
  }
};

Tree& World() {
  static Tree tree;
  return tree;
}

quint64 RunScanner(qv::TBaseScanner& s) {
  quint64 reports = 0;
  QEventLoop loop;
  QObject::connect(&s, &qv::TBaseScanner::OnFileFound, [&] { ++reports; });
  QObject::connect(&s, &qv::TBaseScanner::OnProcessDone, &loop, &QEventLoop::quit);
  s.setScanStrategy(qv::ssSpecifiedDir);
  s.setDirectory(World().dir.path());
  s.setFiles("*.mp3");
  s.Start();
  loop.exec();
  return reports;
}

int RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C");
  p.setProcessEnvironment(env);
  p.start(program, args);
  p.waitForFinished(-1);
  return int(p.readAllStandardOutput().count('\n'));
}

void BM_FileScan(benchmark::State& state) {
  World();
  for (auto _ : state) {
    qv::TBaseScanner s;
    state.counters["files"] = double(RunScanner(s));
  }
}

// The walk alone on the calling thread (with the threads it shares its looks with), its
// reports left in the queue: what the scanner adds on top of it is the cost of
// delivering them.
void BM_WalkOnly(benchmark::State& state) {
  World();
  qv::TScanSettings settings;
  settings.ScanStrategy = qv::ssSpecifiedDir;
  settings.Directory = World().dir.path();
  settings.Files = QStringLiteral("*.mp3");
  for (auto _ : state) {
    qv::TScanReportQueue reports;
    qv::TScanThread walk(settings, reports);
    walk.Execute(std::stop_token());
    state.counters["files"] = double(walk.Count());
  }
}

void BM_Find(benchmark::State& state) {
  World();
  for (auto _ : state)
    state.counters["files"] = RunTool("find", {World().dir.path(), "-type", "f", "-iname", "*.mp3"});
}

// find made to tell what the scanner tells of each file, its size and last write: the
// same look at every file that plain find, which names files only, never needs.
void BM_FindWithSizeAndDate(benchmark::State& state) {
  World();
  for (auto _ : state)
    state.counters["files"] =
        RunTool("find", {World().dir.path(), "-type", "f", "-iname", "*.mp3", "-printf", "%p %s %T@\\n"});
}

void BM_ContextScanFirstEntryOnly(benchmark::State& state) {
  World();
  for (auto _ : state) {
    qv::TContextScanner s;
    s.Context().setContextAsString("needle");
    s.Context().setFirstEntryOnly(true);
    int hits = 0;
    QObject::connect(&s, &qv::TContextScanner::OnContextFound, [&] { ++hits; });
    RunScanner(s);
    state.counters["files"] = hits;
  }
}

void BM_Grep(benchmark::State& state) {
  World();
  for (auto _ : state)
    state.counters["files"] =
        RunTool("grep", {"-rlFi", "--include=*.mp3", "needle", World().dir.path()});
}

BENCHMARK(BM_FileScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindWithSizeAndDate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContextScanFirstEntryOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Grep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
