/*
 * Corruptor makes damaged copies of valid bytes from its seeded generator. mutate applies one
 * binary damage per call, and a positive focus can confine its offsets to the first focus bytes.
 * mutateText applies one to three line edits, may switch to CRLF line ends, and may then apply
 * mutate over the whole text. withinTime runs a callback while one shared detached watchdog thread
 * waits for its deadline and ends the process with code 3 if the deadline passes. The file helpers
 * read and write raw bytes and build test audio with sox and lame, returning an empty path when a
 * tool fails.
 */
#include "tests/robustness/corruption.h"
#include "tests/support/program_run.h"

#include <QFile>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace qv::test {

// Returns an offset in [0, range). When focus is positive and below(2) is 0, range shrinks to the
// first focus bytes, e.g. size 1000 and focus 64 give 0..63; a size of zero or less returns 0.
int64_t Corruptor::position(int64_t size, int64_t focus) {
  if (size <= 0) return 0;
  const int64_t range = (focus > 0 && below(2) == 0) ? std::min(size, focus) : size;
  return std::uniform_int_distribution<int64_t>(0, range - 1)(rng_);
}

QByteArray Corruptor::junk(int length) {
  QByteArray bytes(length, '\0');
  for (char& c : bytes) c = char(below(256));
  return bytes;
}

QByteArray Corruptor::mutate(const QByteArray& valid, int64_t focus) {
  QByteArray out = valid;
  const int64_t size = out.size();
  // Exactly one kind of damage is applied per call.
  switch (below(7)) {
    case 0:  // cut anywhere, down to nothing
      // Drawing from size+1 allows a cut at size, which keeps every byte, as well as a cut at 0.
      out.truncate(qsizetype(position(size + 1, focus)));
      break;
    case 1:  // a few bytes take random values
      // Offsets may repeat; the size check leaves empty input unchanged.
      for (int i = 1 + below(8); i > 0 && size > 0; --i) out[qsizetype(position(size, focus))] = char(below(256));
      break;
    case 2:  // garbage inserted
      out.insert(qsizetype(position(size + 1, focus)), junk(1 + below(64)));
      break;
    case 3:
    case 4: {  // a run of NUL or 0xFF (an MPEG sync look-alike)
      const int64_t at = position(size, focus);
      // The run is clamped to the bytes left, so it never passes the end; an empty input gives at
      // 0 and n 0.
      const int64_t n = std::min<int64_t>(size - at, 1 + below(32));
      for (int64_t i = 0; i < n; ++i) out[qsizetype(at + i)] = char(below(2) ? 0x00 : 0xFF);
      break;
    }
    case 5: {  // a run deleted
      const int64_t at = position(size, focus);
      // Same clamp as the run above, so an empty input removes nothing.
      out.remove(qsizetype(at), qsizetype(std::min<int64_t>(size - at, 1 + below(256))));
      break;
    }
    default: {  // a size field with a hostile value, either byte order
      static constexpr uint32_t kValues[] = {0, 1, 3, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF0u, 0x0FFFFFFFu};
      const uint32_t v = kValues[below(int(std::size(kValues)))];
      // Inputs shorter than four bytes stay unchanged, though a value has already been drawn.
      if (size < 4) break;
      // Clamped so all four bytes fit: size 10 with position 8 gives at 6.
      const int64_t at = std::min(position(size, focus), size - 4);
      const bool big = below(2);
      // Big-endian puts the high byte first (shift 24 at i=0); little-endian puts the low byte
      // first.
      for (int i = 0; i < 4; ++i) out[qsizetype(at + i)] = char(v >> (big ? 24 - 8 * i : 8 * i));
      break;
    }
  }
  return out;
}

QByteArray Corruptor::mutateText(const QByteArray& valid, int longLine) {
  QList<QByteArray> lines = valid.split('\n');
  static const char* const kNumbers[] = {"99999999999999999999", "-1", "2147483648", "-2147483648", "0",
                                         "999:59:74", "-1:00:00", "00:60:00", "00:00:75", "1e9", "0x10",
                                         "", "::", "01:02", "9999999:00:00", "\"", "100"};
  const int kinds = 1 + below(3);
  for (int k = 0; k < kinds && !lines.isEmpty(); ++k) {
    const int i = below(int(lines.size()));
    switch (below(8)) {
      case 0: lines.removeAt(i); break;
      case 1: lines.insert(i, lines[i]); break;
      // The partner line is drawn freely and may be the same line.
      case 2: lines.swapItemsAt(i, below(int(lines.size()))); break;
      // Drawing from size+1 allows a cut at full length, which leaves the line as it was.
      case 3: lines[i].truncate(below(int(lines[i].size()) + 1)); break;
      case 4: lines[i].remove(lines[i].indexOf('"'), 1); break;  // a quote lost (no-op without one)
      case 5: lines[i].append(QByteArray(longLine + below(1000), 'A')); break;  // a very long line
      case 6: lines[i].insert(below(int(lines[i].size()) + 1), '\0'); break;
      default: {  // the last word becomes a hostile number or time
        QByteArray& l = lines[i];
        // Without a space, lastIndexOf gives -1, so cut+1 is 0 and the whole line is replaced;
        // with one, as in "Band3 f1=80", only "f1=80" is.
        const qsizetype cut = l.lastIndexOf(' ');
        l = l.left(cut + 1) + kNumbers[below(int(std::size(kNumbers)))];
        break;
      }
    }
  }
  // One join in four uses CRLF line ends.
  QByteArray out = lines.join(below(4) == 0 ? "\r\n" : "\n");
  // A focus of 0 lets mutate pick offsets anywhere in the text.
  if (below(4) == 0) out = mutate(out, 0);
  return out;
}

namespace {

// One guarded call at a time; the watchdog thread sleeps until the deadline or until
// the call ends, whichever comes first.
struct Watchdog {
  std::mutex lock;
  std::condition_variable wake;
  // Empty while no guarded call runs; the watchdog thread then waits without a time limit.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  QByteArray what;
  std::thread thread;

  Watchdog() {
    thread = std::thread([this] {
      std::unique_lock<std::mutex> l(lock);
      for (;;) {
        if (!deadline) {
          wake.wait(l);
          continue;
        }
        // After a timeout it checks again that a deadline is still set and has passed, because
        // withinTime may have cleared or replaced it while the thread waited.
        if (wake.wait_until(l, *deadline) == std::cv_status::timeout && deadline &&
            std::chrono::steady_clock::now() >= *deadline) {
          std::fprintf(stderr, "HANG: %s did not finish in time\n", what.constData());
          std::fflush(stderr);
          // _Exit ends the process at once, without destructors or atexit handlers, so the hung
          // call on another thread cannot hold up the exit.
          std::_Exit(3);
        }
      }
    });
    // Detached, so nothing ever joins it.
    thread.detach();
  }
};

Watchdog& watchdog() {
  static Watchdog* dog = new Watchdog;  // never destroyed: its thread outlives main's statics
  return *dog;
}

}  // namespace

// The deadline is set under the lock before the notify, so the watchdog sees the new deadline when
// it wakes.
void withinTime(const QString& what, int seconds, const std::function<void()>& fn) {
  Watchdog& dog = watchdog();
  {
    std::lock_guard<std::mutex> l(dog.lock);
    dog.what = what.toLocal8Bit();
    dog.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  }
  dog.wake.notify_all();
  fn();
  {
    std::lock_guard<std::mutex> l(dog.lock);
    // Clearing the deadline sends the watchdog back to its untimed wait.
    dog.deadline.reset();
  }
  dog.wake.notify_all();
}

bool runTool(const QString& program, const QStringList& args) {
  // Only the ok flag of runProgram is kept; 60000 is passed as its limit.
  return runProgram(program, args, 60000).ok;
}

QByteArray readBytes(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives an empty array, the same as an empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // If the file cannot be opened, nothing is written and no error is reported.
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QString makeToneWav(const QString& path, int rate, int channels, double seconds) {
  // With -n sox takes no input and synthesizes a 440 Hz sine as 16-bit samples.
  const bool ok = runTool("sox", {"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b", "16", path,
                                  "synth", QString::number(seconds), "sine", "440"});
  return ok ? path : QString();
}

QString makeMp3(const QString& path, int rate, int channels, double seconds, const QStringList& lameOptions) {
  // The source WAV is written next to the target, with ".src.wav" added to its path.
  const QString wav = makeToneWav(path + ".src.wav", rate, channels, seconds);
  if (wav.isEmpty()) return {};
  // The caller's options go between --quiet and the input and output paths.
  return runTool("lame", QStringList{"--quiet"} + lameOptions + QStringList{wav, path}) ? path : QString();
}

}  // namespace qv::test
