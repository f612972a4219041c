// The burn job headless: the OK sequence, the session-at-once producer and its writer
// against a recorder kept in memory, and the end handler's final line.
#include "engine/record/burnjob.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>

#include "engine/model/calculations.h"
#include "engine/record/cuesheet.h"
#include "engine/sector/edc_ecc.h"
#include "engine/sources/getmp3decodeddata.h"
#include "tests/engine/burn/burntracks.h"
#include "tests/engine/burn/memoryrecorder.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

// Upper bound on how long run() waits for a started job to finish. A job still running after 60 s
// fails the test with "job hangs" instead of blocking the whole suite.
constexpr int kJobLimitMs = 60000;

// Drive description that make() gives every job. Its speed list holds "Max" = 65535, which the
// session test expects to see as "SPEED 65535 65535". Its BufferSize is 2048; the cache-warning
// test is the only one that changes it, and only its 256 case expects the warning box.
TDriveData memoryDrive() {
  TDriveData d;
  d.IsRecorder = d.SAO = d.RAW = d.TAO = true;
  d.Vendor = QStringLiteral("QUORVANE");
  d.Product = QStringLiteral("MEMORY RECORDER");
  d.BufferSize = 2048;
  d.WriteSpeeds = std::make_shared<TSpeedList>(TSpeedList{{"Max", 65535}, {"16x", 2816}, {"8x", 1408}});
  return d;
}

// Each test fills tracks, then make() builds a job on the shared status and recorder, and run()
// starts it and waits. Tests that loop must replace recorder before calling make(), because the
// job is constructed with whatever recorder is current at that moment.
class BurnJobTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = tempDir(); }

  // Replaces any earlier job. LayoutItems and TotalSectors are taken from tracks at this moment,
  // so tracks must already be filled. Returns the job so callers can chain option changes, as in
  // make().Options.TestBurn = true.
  TBurnJob& make(int method = kMethodSAO) {
    job = std::make_unique<TBurnJob>(status, recorder);
    job->Drive = memoryDrive();
    job->LayoutItems = view(tracks);
    job->TotalSectors = totalSectors(tracks);
    job->Options.Method = method;
    return *job;
  }
  // A Start() result other than Started, such as Refused or NoDisc, is returned at once with
  // nothing to wait for. Otherwise the job's Outcome() is returned; the tests compare it with
  // Started even when the log ends in an abort.
  TBurnJob::StartResult run() {
    if (!job) make();
    const TBurnJob::StartResult result = job->Start();
    if (result != TBurnJob::StartResult::Started) return result;
    EXPECT_TRUE(job->RunUntilFinished(kJobLimitMs)) << "job hangs";
    return job->Outcome();
  }
  // The same seed always gives the same bytes. This lets a test rebuild the expected content with
  // patternBytes and compare it with what the recorder holds. A failed write is only an EXPECT, so
  // the test goes on with the path.
  QString file(const QString& name, int seed, int64_t size) {
    const QString path = dir + name;
    EXPECT_TRUE(writeFile(path, patternBytes(seed, size)));
    return path;
  }
  QStringList log() const { return status.Log(); }
  // An empty log gives an empty string, so comparing the last line never indexes past the end.
  QString lastLine() const { return log().isEmpty() ? QString() : log().last(); }
  // Counts exact matches only: "PARAMS 2 Audio CD-DA or CD-ROM test" is a different command from
  // the same text without "test".
  int count(const std::string& command) const {
    const auto c = recorder->commands();
    return int(std::count(c.begin(), c.end(), command));
  }

  QString dir;
  // Shared by every job a test makes. Its log keeps growing across loop iterations unless a test
  // slices it.
  RecordingJobStatus status;
  // Replaced by tests that need a fresh command and write record per iteration.
  std::shared_ptr<MemoryRecorder> recorder = std::make_shared<MemoryRecorder>();
  std::vector<std::unique_ptr<TTrackImageData>> tracks;
  // Declared last, so it is destroyed first, before the tracks, recorder and status it refers to.
  std::unique_ptr<TBurnJob> job;
};

// Copies the bytes so they compare directly with MemoryRecorder::bytesFrom results.
std::vector<uint8_t> asBytes(const QByteArray& bytes) {
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                              reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
}

std::vector<uint32_t> packetSizes(const std::vector<WrittenPacket>& writes) {
  std::vector<uint32_t> out;
  for (const auto& w : writes) out.push_back(w.sectors);
  return out;
}

TEST_F(BurnJobTest, SessionOfAudioAndIsoTracksReachesTheRecorderInWholePackets) {
  const QString pcm = file("track.pcm", 1, 275 * 2352 - 1000);  // 27 x 10 + 5 sectors, the last one short
  const QString iso = file("image.iso", 2, 100 * 2048);
  // The trailing 150 matches the 150-sector pregap the log reports for each track.
  tracks.push_back(makeTrack(pcm, "Audio", 2352, 0, 275 * 2352 - 1000, 150));
  tracks.push_back(makeTrack(iso, "Mode1", 2048, 0, 100 * 2048, 150));
  ASSERT_EQ(run(), TBurnJob::StartResult::Started);

  EXPECT_EQ(lastLine(), "Recording complete");
  const QStringList expectedStart = {
      "Recording Device is QUORVANE MEMORY RECORDER",
      "",
      "Thread1: Executing (Cache enabled)",
      "Thread1: Setting Write Parameters",
      "Thread1: Reading Disc Info",
      "Thread1: Reading Next Track Info",
      "Thread1: Start LBA is -150",
      "Thread1: Sending Cue Sheet",
      "Thread1: Processing Track 1 Pregap [150 Sectors]",
  };
  EXPECT_EQ(log().mid(0, expectedStart.size()), expectedStart);
  EXPECT_TRUE(log().contains("Thread1: Processing Track 1  [Audio]  [275 Sectors]"));
  EXPECT_TRUE(log().contains("Thread1: Processing Track 2 Pregap [150 Sectors]"));
  EXPECT_TRUE(log().contains("Thread1: Processing Track 2  [Mode1]  [100 Sectors]"));
  EXPECT_TRUE(log().contains("Thread2: Executing"));
  EXPECT_TRUE(log().contains("Thread2: Synchronizing Cache"));
  EXPECT_TRUE(log().contains("Thread1: Thread 2 has terminated"));
  EXPECT_EQ(status.CaptionHistory(JobCaption::Operation), QStringList({"[Burning]", "[Done]"}));
  EXPECT_EQ(status.CaptionHistory(JobCaption::TrackProgress).mid(0, 2),
            QStringList({"Buffering Track 1", "Buffering Track 2"}));
  EXPECT_EQ(status.Caption(JobCaption::TrackProgress), "Track Progress");
  EXPECT_EQ(status.ApplicationTitle(), "Burn [100%]");
  EXPECT_TRUE(status.CanClose.IsSet());

  const auto c = recorder->commands();
  // SAO sets write parameters with type 2 and reads disc and track info before the cue sheet goes
  // out.
  const std::vector<std::string> head = {"TUR", "SPEED 65535 65535", "OPC", "PARAMS 2 Audio CD-DA or CD-ROM",
                                         "DISC INFO", "TRACK INFO 255", "CUE SHEET"};
  EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + long(head.size())), head);
  // The cache is synchronized once all data is written and before the final eject.
  EXPECT_EQ(c[c.size() - 2], "SYNC");
  EXPECT_EQ(c.back(), "START STOP Eject");

  // 27 sectors of 2352 bytes or 31 of 2048 fit a packet; the last of a segment holds the rest.
  const std::vector<uint32_t> expected = {27, 27, 27, 27, 27, 15,                          // pregap 1
                                          27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 5,      // track 1
                                          31, 31, 31, 31, 26,                              // pregap 2
                                          31, 31, 31, 7};                                  // track 2
  // Worked packet sizes: 27 × 2352 = 63504 and 31 × 2048 = 63488 both fit a packet. Pregap 1 is
  // 150 = 5 × 27 + 15, track 1 is 275 = 10 × 27 + 5, pregap 2 is 150 = 4 × 31 + 26, and the ISO is
  // 100 = 3 × 31 + 7. So track 2's pregap goes out in 2048-byte sectors.
  const auto writes = recorder->writes();
  EXPECT_EQ(packetSizes(writes), expected);
  ASSERT_FALSE(writes.empty());
  // Writing starts at the pregap, 150 sectors before LBA 0.
  EXPECT_EQ(writes.front().lba, -150);

  QByteArray want = patternBytes(1, 275 * 2352 - 1000);
  // The file is 1000 bytes short of 275 whole sectors. The recorder must hold those 1000 bytes as
  // zeros at the end of the last sector.
  want.append(QByteArray(1000, '\0'));
  EXPECT_EQ(recorder->bytesFrom(0, 275), asBytes(want));
  // Track 2's pregap fills LBA 275 to 424, so the ISO image starts at 275 + 150 = 425.
  const std::vector<uint8_t> pregap = recorder->bytesFrom(275, 150);
  EXPECT_EQ(pregap.size(), 150u * 2048);
  EXPECT_TRUE(std::all_of(pregap.begin(), pregap.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(recorder->bytesFrom(425, 100), asBytes(patternBytes(2, 100 * 2048)));

  // The cue sheet built again from the same layout must match, byte for byte, the one the recorder
  // received.
  const auto sheet = BuildCueSheet(view(tracks));
  ASSERT_TRUE(sheet);
  EXPECT_EQ(recorder->cueSheet(), sheet->Bytes);
}

TEST_F(BurnJobTest, RawDataPregapsAndPostgapsAreReadableSectors) {
  const QString audio = file("a.pcm", 3, 300 * 2352);
  const QString mode1 = file("m1.bin", 4, 300 * 2352);
  const QString mode2 = file("m2.bin", 5, 300 * 2352);
  // The seventh argument is the postgap: 40, 150 and 0 sectors.
  tracks.push_back(makeTrack(audio, "Audio", 2352, 0, 300 * 2352, 150, 40));
  tracks.push_back(makeTrack(mode1, "Mode1", 2352, 0, 300 * 2352, 150, 150));
  tracks.push_back(makeTrack(mode2, "Mode2", 2352, 0, 300 * 2352, 150, 0));
  ASSERT_EQ(run(), TBurnJob::StartResult::Started);
  EXPECT_EQ(lastLine(), "Recording complete");

  // Every sector the job counted reached the recorder.
  int32_t written = 0;
  // The sum of packet sizes must match the job's count. Here that is 150 + 300 + 40 + 150 + 300 +
  // 150 + 150 + 300 = 1540 sectors.
  for (const auto& w : recorder->writes()) written += int32_t(w.sectors);
  EXPECT_EQ(written, job->TotalSectors);

  // Track 1's data takes LBA 0 to 299, so its 40-sector audio postgap at 300 to 339 must hold
  // plain zeros.
  const std::vector<uint8_t> postgap = recorder->bytesFrom(300, 40);
  EXPECT_EQ(postgap.size(), 40u * 2352);
  EXPECT_TRUE(std::all_of(postgap.begin(), postgap.end(), [](uint8_t b) { return b == 0; }));

  // Each gap is checked as raw 2352-byte sectors. Track 2's pregap is at 340, its postgap at 340 +
  // 150 + 300 = 790, and track 3's pregap at 940.
  struct Gap {
    int32_t first, count;
    const char* mode;
  } gaps[] = {{340, 150, "Mode1"}, {790, 150, "Mode1"}, {940, 150, "Mode2"}};
  for (const Gap& g : gaps) {
    const std::vector<uint8_t> bytes = recorder->bytesFrom(g.first, g.count);
    ASSERT_EQ(bytes.size(), size_t(g.count) * 2352);
    for (int32_t i = 0; i < g.count; ++i) {
      const uint8_t* sector = bytes.data() + size_t(i) * 2352;
      SCOPED_TRACE(std::string(g.mode) + " sector at " + std::to_string(g.first + i));
      uint8_t m, s, f;
      // Bytes 12 to 14 of a raw data sector follow the 12-byte sync and must carry the sector's
      // own address in BCD minute, second and frame.
      LBAToMSFBCD(g.first + i, m, s, f);
      ASSERT_EQ(sector[12], m);
      ASSERT_EQ(sector[13], s);
      ASSERT_EQ(sector[14], f);
      QStringList problems;
      // A true result from the check fails the test and prints the problems it listed.
      if (QString(g.mode) == "Mode1")
        ASSERT_FALSE(CheckMode1Sector(sector, 0, problems)) << problems.join("; ").toStdString();
      else
        ASSERT_FALSE(CheckMode2Sector(sector, 0, problems)) << problems.join("; ").toStdString();
    }
  }
  // The cue sheet places track 3 behind track 2's postgap.
  const auto sheet = BuildCueSheet(view(tracks));
  ASSERT_TRUE(sheet);
  // With 1540 sectors counted from -150, the lead-out is at LBA 1390, just after track 3's data
  // (1090 to 1389).
  EXPECT_EQ(sheet->LeadOutLBA, -150 + job->TotalSectors);
}

// A file that shrank after the layout measured it is found before the cue sheet goes
// out: the disc is never started on a layout the producer would find short.
TEST_F(BurnJobTest, FileThatShrankIsRefusedBeforeTheCueSheet) {
  // Every method checks the files before its first command that changes the disc.
  for (int method : {kMethodSAO, kMethodDAO, kMethodTAO}) {
    SCOPED_TRACE(method);
    // Each iteration writes the file at full size first, so makeTrack measures 600 sectors before
    // the resize shortens it.
    const QString pcm = file("shrinking.pcm", 6, 600 * 2352);
    tracks.clear();
    tracks.push_back(makeTrack(pcm, "Audio", 2352, 0, 600 * 2352, 150));
    QFile f(pcm);
    // The file is now 600 × 2352 − (100 × 2352 + 77) = 1175923 bytes shorter than the track, which
    // is the figure the log line must name.
    ASSERT_TRUE(f.resize(100 * 2352 + 77));
    recorder = std::make_shared<MemoryRecorder>();
    // Set so the DAO run gets past the check that the lead-in lies before -150, and reaches the
    // file check.
    recorder->leadInStart = -450;
    status.ClearRunFlags();
    // The log is shared across iterations, so only the lines after this index belong to this
    // method.
    const int before = int(log().size());
    make(method);
    ASSERT_EQ(run(), TBurnJob::StartResult::Started);

    const QStringList lines = log().mid(before);
    EXPECT_EQ(lastLine(), "Recording aborted due to error");
    EXPECT_TRUE(lines.contains("Thread1: The file ends 1175923 bytes before the track does: " + pcm))
        << lines.join("\n").toStdString();
    EXPECT_FALSE(lines.contains("Thread1: Sending Cue Sheet"));
    // No Thread2 line shows that the writer thread never started.
    EXPECT_TRUE(lines.filter("Thread2: ").isEmpty()) << lines.join("\n").toStdString();
  }
}

TEST_F(BurnJobTest, FilesThatCannotBeReadEndTheJobNamingThem) {
  struct Case {
    const char* name;
    QString path;
    QString line;
  } cases[] = {
      // A missing image is found before the cue sheet goes out; an MP3 file when it is decoded.
      {"missing", dir + "gone.pcm", "Thread1: The file ends 705600 bytes before the track does: " + dir + "gone.pcm"},
      {"not an mp3", file("noise.mp3", 8, 200000),
       "Thread1: A critical error has occurred while trying to open " + dir + "noise.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the run flags left by the previous case, so the new job starts unflagged.
    status.ClearRunFlags();
    recorder = std::make_shared<MemoryRecorder>();
    tracks.clear();
    tracks.push_back(makeTrack(file("first.pcm", 1, 300 * 2352), "Audio", 2352, 0, 300 * 2352, 150));
    // The unreadable file is the second track, with no pregap of its own, placed after a readable
    // first track.
    tracks.push_back(makeTrack(c.path, "Audio", 2352, 0, 300 * 2352, 0));
    make();
    ASSERT_EQ(run(), TBurnJob::StartResult::Started);
    EXPECT_TRUE(log().contains(c.line)) << log().join("\n").toStdString();
    EXPECT_EQ(lastLine(), "Recording aborted due to error");
    // Drops the finished job before the next case builds its own.
    job.reset();
  }
}

TEST_F(BurnJobTest, DiscThatIsNotBlankIsRefused) {
  // Status 1 makes the memory recorder report a disc that is not blank.
  recorder->discStatus = 1;
  tracks.push_back(makeTrack(file("a.pcm", 1, 300 * 2352), "Audio", 2352, 0, 300 * 2352, 150));
  ASSERT_EQ(run(), TBurnJob::StartResult::Started);
  EXPECT_TRUE(log().contains("Thread1: The disc is not blank - Session at Once can only record a blank disc"));
  EXPECT_EQ(lastLine(), "Recording aborted due to error");
  // Refused before the cue sheet, so no command that changes the disc was sent.
  EXPECT_EQ(count("CUE SHEET"), 0);
  EXPECT_EQ(count("WRITE"), 0);
}

TEST_F(BurnJobTest, CancelAndWriteErrorEndTheJobWithTheirLine) {
  struct Case {
    const char* name;
    // Each case sets only one trigger and leaves the other at 0: either cancel on write 3, or fail
    // write 4.
    int cancelAt, failAt;
    const char* last;
  } cases[] = {
      {"cancel", 3, 0, "Recording cancelled"},
      {"write error", 0, 4, "Recording aborted due to error"},
  };
  // Two tracks of 3000 sectors would take well over 200 packets of 27. Fewer than 20 WRITE
  // commands shows the job stopped early.
  const QString pcm = file("long.pcm", 7, 3000 * 2352);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status.ClearRunFlags();
    recorder = std::make_shared<MemoryRecorder>();
    recorder->failWriteNumber = c.failAt;
    if (c.cancelAt)
      recorder->onWrite = [this, at = c.cancelAt](int n) {
        if (n == at) status.Cancelled.Set();
      };
    tracks.clear();
    tracks.push_back(makeTrack(pcm, "Audio", 2352, 0, 3000 * 2352, 150));
    tracks.push_back(makeTrack(pcm, "Audio", 2352, 0, 3000 * 2352, 0));
    make();
    ASSERT_EQ(run(), TBurnJob::StartResult::Started);
    EXPECT_EQ(lastLine(), c.last) << log().join("\n").toStdString();
    EXPECT_LT(count("WRITE"), 20);
    // The cache is still synchronized exactly once when the job ends early.
    EXPECT_EQ(count("SYNC"), 1);
    if (c.failAt) {
      // Three whole 27-sector packets from LBA -150 come before the failed fourth write, so it
      // starts at -150 + 81 = -69.
      EXPECT_TRUE(log().contains("Thread2: Write Error @ Sector " + QString::number(-150 + 3 * 27)));
    }
    EXPECT_FALSE(job->Running());
    job.reset();
  }
}

TEST_F(BurnJobTest, JobTornDownWhileBurningReleasesItsThreads) {
  const QString pcm = file("long.pcm", 7, 3000 * 2352);
  tracks.push_back(makeTrack(pcm, "Audio", 2352, 0, 3000 * 2352, 150));
  tracks.push_back(makeTrack(pcm, "Audio", 2352, 0, 3000 * 2352, 0));
  // Atomic because this loop reads the count while the recorder's callback stores it.
  std::atomic<int> writes{0};
  recorder->onWrite = [&writes](int n) { writes.store(n); };
  ASSERT_EQ(make().Start(), TBurnJob::StartResult::Started);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Events are pumped while waiting so the job's queued handlers can run. The wait gives up after
  // 30 s.
  while (writes.load() < 2 && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_GE(writes.load(), 2);
  job.reset();  // joins the producer and its writer; a hang fails by the test's time limit
  // Handlers still queued for the gone job do nothing.
  QCoreApplication::processEvents();
  // Destroying a running job raises Cancelled and never logs completion.
  EXPECT_TRUE(status.Cancelled.IsSet());
  EXPECT_FALSE(log().contains("Recording complete"));
}

TEST_F(BurnJobTest, TestBurnAsksTheRecorderToSimulate) {
  tracks.push_back(makeTrack(file("a.pcm", 1, 300 * 2352), "Audio", 2352, 0, 300 * 2352, 150));
  make().Options.TestBurn = true;
  // With EjectCD off, the job must not send the eject command.
  job->Options.EjectCD = false;
  ASSERT_EQ(run(), TBurnJob::StartResult::Started);
  EXPECT_EQ(lastLine(), "Recording complete");
  // A test burn sends the same write parameters with "test" added.
  EXPECT_EQ(count("PARAMS 2 Audio CD-DA or CD-ROM test"), 1);
  EXPECT_EQ(status.CaptionHistory(JobCaption::Operation), QStringList({"[Test Burning]", "[Done]"}));
  EXPECT_EQ(status.ApplicationTitle(), "Test [100%]");
  EXPECT_EQ(count("START STOP Eject"), 0);
}

TEST_F(BurnJobTest, Mp3TracksAreDecodedWhateverTheCaseOfTheirExtension) {
  const QString wav = dir + "tone.wav";
  // The upper-case extension checks that MP3 decoding does not depend on the extension's case.
  const QString mp3 = dir + "Tone.MP3";
  // Makes a 2-second 440 Hz stereo tone, then encodes it at 128 kbit/s. Both external programs
  // must be installed.
  ASSERT_EQ(runProgram("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440"}).exitCode,
            0);
  ASSERT_TRUE(runProgram("lame", {"--quiet", "-b", "128", wav, mp3}).ok);
  // The decoded size, not the file size, is the track length in bytes.
  const int64_t bytes = GetMP3DecodedSize(mp3);
  tracks.push_back(makeTrack(mp3, "Audio", 2352, 0, bytes, 150));
  ASSERT_EQ(run(), TBurnJob::StartResult::Started);
  EXPECT_EQ(lastLine(), "Recording complete");

  const int32_t sectors = tracks[0]->Sectors;
  // Decoding the file again into whole sectors gives the bytes the recorder should hold from LBA
  // 0.
  std::vector<uint8_t> decoded(size_t(sectors) * 2352);
  TGetMP3DecodedData(mp3).Read(decoded.data(), int64_t(decoded.size()));
  EXPECT_EQ(recorder->bytesFrom(0, sectors), decoded);
}

TEST_F(BurnJobTest, UndecodableMp3FailsTheJobWithTheDecodersReason) {
  const QString notMp3 = dir + "notes.mp3";
  // Plain text repeated to about 800 kB, so the file is large but holds no MPEG audio.
  ASSERT_TRUE(writeFile(notMp3, QByteArray("This is a shopping list, not MPEG audio.\n").repeated(20000)));
  tracks.push_back(makeTrack(notMp3, "Audio", 2352, 0, 300 * 2352, 150));
  ASSERT_EQ(run(), TBurnJob::StartResult::Started);
  const QStringList lines = log();
  const int open = int(lines.indexOf("Thread1: A critical error has occurred while trying to open " + notMp3));
  ASSERT_GE(open, 0) << lines.join("\n").toStdString();
  // The decoder's reason must be on the line right after the open error.
  EXPECT_TRUE(lines.value(open + 1).startsWith("Thread1: Unable to decode the MP3 file " + notMp3))
      << lines.value(open + 1).toStdString();
  EXPECT_EQ(lastLine(), "Recording aborted due to error");
}

TEST_F(BurnJobTest, RefusalsComeBeforeAnyCommand) {
  struct Case {
    const char* name;
    QString mode;
    int32_t bps;
    int tracks;
    int method;
    QString speed;
    QString box;
    // Defaults to 300 sectors; only the TAO short case passes 299.
    int32_t sectors = 300;
  } cases[] = {
      {"speed", "Audio", 2352, 1, kMethodSAO, " fast ", UnknownSpeedText("fast")},
      {"mode 1 size", "Mode1", 2336, 1, kMethodSAO, "Max", "Illegal BPS detected for Mode 1 track"},
      {"mode 2 size", "Mode2", 2048, 1, kMethodSAO, "Max", "Illegal BPS detected for Mode 2 track"},
      {"tracks", "Audio", 2352, 100, kMethodSAO, "Max",
       "A CD holds at most 99 tracks; this layout has 100. Remove tracks before burning."},
      {"audio size", "Audio", 2048, 1, kMethodSAO, "Max", "Illegal BPS detected for Audio track"},
      {"dao audio size", "Audio", 2336, 1, kMethodDAO, "Max", "Illegal BPS detected for Audio track"},
      {"dao mode 1 size", "Mode1", 2336, 1, kMethodDAO, "Max", "Illegal BPS detected for Mode 1 track"},
      {"dao tracks", "Audio", 2352, 100, kMethodDAO, "Max",
       "A CD holds at most 99 tracks; this layout has 100. Remove tracks before burning."},
      {"tao mode 2 size", "Mode2", 2048, 1, kMethodTAO, "Max", "Illegal BPS detected for Mode 2 track"},
      {"tao short", "Audio", 2352, 1, kMethodTAO, "Max",
       "Track 1 is too short to be written track at once: 299 sectors without its INDEX 00 part, and a track must "
       "hold at least 300 (4 seconds).",
       299},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tracks.clear();
    // Each case builds its track count; 100 tracks exceeds the limit of 99.
    for (int i = 0; i < c.tracks; ++i) tracks.push_back(sheetTrack(c.mode, c.bps, c.sectors, 150));
    recorder = std::make_shared<MemoryRecorder>();
    // Options are set after make(), so they are not overwritten by the new job.
    make(c.method).Options.SpeedText = c.speed;
    dialogs().expect(c.box);
    // Every refusal shows its box and returns before the recorder hears any command.
    EXPECT_EQ(run(), TBurnJob::StartResult::Refused);
    EXPECT_EQ(dialogs().pending(), 0u);
    EXPECT_TRUE(recorder->commands().empty());
    // The log is shared across cases and stays empty only because no case writes to it.
    EXPECT_TRUE(log().isEmpty());
  }
}

// The recorder is held from the job's first command to its end handler; one that
// another program holds, or whose disc is mounted, is refused before any command.
TEST_F(BurnJobTest, TheRecorderIsHeldForTheWholeJob) {
  tracks.push_back(sheetTrack("Audio", 2352, 300, 150));
  // Refusing the claim must end the job before any command, with the refusal text shown as the
  // box.
  recorder->refuseClaim = QStringLiteral("/dev/sr0: the disc is mounted; unmount it.");
  dialogs().expect(recorder->refuseClaim);
  // No job was made yet, so run() builds the default SAO job over the sheet track.
  EXPECT_EQ(run(), TBurnJob::StartResult::Refused);
  EXPECT_EQ(dialogs().pending(), 0u);
  EXPECT_TRUE(recorder->commands().empty());

  recorder->refuseClaim.clear();
  tracks.clear();
  tracks.push_back(makeTrack(file("a.pcm", 1, 300 * 2352), "Audio", 2352, 0, 300 * 2352, 150));
  make();
  ASSERT_EQ(run(), TBurnJob::StartResult::Started);
  EXPECT_EQ(lastLine(), QStringLiteral("Recording complete"));
  // Every claim is released when the job ends.
  EXPECT_EQ(recorder->claims(), 0);
  // The release comes after the last command, the eject, so the recorder was held for every
  // command.
  EXPECT_EQ(recorder->commandsAtRelease(), recorder->commands().size());  // after the eject
  EXPECT_EQ(recorder->commands().back(), "START STOP Eject");

  recorder = std::make_shared<MemoryRecorder>();
  // Even a start ended by a missing disc leaves no claim behind.
  recorder->noDisc = true;
  make();
  dialogs().expect("Test Unit Ready failed - Please make sure CD is in drive");
  EXPECT_EQ(run(), TBurnJob::StartResult::NoDisc);
  EXPECT_EQ(recorder->claims(), 0);
}

TEST(ParseWriteSpeed, ListEntriesMaxAndTimesInAnyCase) {
  // The list's 4x entry is 705, while a speed not in the list is N × 176.
  const TSpeedList speeds = {{"Max", 65535}, {"16x", 2816}, {"4x", 705}};
  struct Case {
    const char* text;
    std::optional<int> kbps;
  } cases[] = {{"16x", 2816}, {"4X", 705}, {" max ", 65535}, {"MAX", 65535}, {"24x", 24 * 176},
               {" 8 x", 8 * 176}, {"0x", std::nullopt}, {"fast", std::nullopt}, {"", std::nullopt},
               {"16", std::nullopt}, {"x16", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ParseWriteSpeed(c.text, &speeds), c.kbps) << c.text;
}

TEST_F(BurnJobTest, NoDiscAsksForOneAndLeavesTheJobUnstarted) {
  recorder->noDisc = true;
  tracks.push_back(sheetTrack("Audio", 2352, 300, 150));
  dialogs().expect("Test Unit Ready failed - Please make sure CD is in drive");
  EXPECT_EQ(run(), TBurnJob::StartResult::NoDisc);
  // Without a disc the job tries to load one, tests again, stops the unit, allows removal and
  // ejects, all before logging anything.
  const std::vector<std::string> expected = {"TUR", "START STOP Load", "TUR", "START STOP Stop", "ALLOW",
                                             "START STOP Eject"};
  EXPECT_EQ(recorder->commands(), expected);
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(BurnJobTest, SmallRecorderCacheIsWarnedAbout) {
  for (int kb : {256, 0, 512}) {
    SCOPED_TRACE(kb);
    recorder = std::make_shared<MemoryRecorder>();
    // Each run ends at the missing-disc box, so every iteration expects that box.
    recorder->noDisc = true;  // the warning comes before the disc is looked at
    tracks.clear();
    tracks.push_back(sheetTrack("Audio", 2352, 300, 150));
    // BufferSize is set after make() because make() resets Drive. Only 256 expects the warning; 0
    // and 512 do not.
    make().Drive.BufferSize = uint16_t(kb);
    if (kb == 256)
      dialogs().expect(
          "Korrindel has detected that your CDR has a critically small amount of hardware write cache (256k).  It is "
          "absolutely imperative that you close all other unnecessary applications at this time.  Press OK to "
          "proceed with the burn.");
    dialogs().expect("Test Unit Ready failed - Please make sure CD is in drive");
    // The result is not checked; only the boxes, through the pending count, matter.
    run();
    EXPECT_EQ(dialogs().pending(), 0u);
  }
}

TEST_F(BurnJobTest, RawDiscAtOnceNeedsABlankDiscWithItsLeadInBeforeTheFirstPause) {
  // The memory recorder reports its lead-in start at LBA 0.
  struct Case {
    uint8_t discStatus;
    const char* line;
  } cases[] = {
      {0, "Thread1: The disc reports its lead-in start at LBA 0 - it must lie before -150"},
      {1, "Thread1: The disc is not blank - Disc at Once can only record a blank disc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    tracks.clear();
    tracks.push_back(sheetTrack("Audio", 2352, 300, 150));
    recorder = std::make_shared<MemoryRecorder>();
    recorder->discStatus = c.discStatus;
    make(kMethodDAO).Options.EjectCD = false;
    ASSERT_EQ(run(), TBurnJob::StartResult::Started);
    EXPECT_TRUE(log().contains(c.line)) << log().join("\n").toStdString();
    EXPECT_EQ(lastLine(), "Recording aborted due to error");
    EXPECT_TRUE(recorder->writes().empty());
    // DAO sends write parameters with type 1 once before it refuses, and writes no data.
    EXPECT_EQ(count("PARAMS 1 Audio CD-DA or CD-ROM"), 1);
  }
}

// A track-at-once producer stand-in: records what it was asked and fails on request.
struct TAOCall {
  int track;
  bool closeSession;
};

// Does nothing but raise WriteError when asked to fail. The TAO chain must then stop.
class FakeTAOProducer : public EngineThread {
 public:
  FakeTAOProducer(JobStatus& status, bool fail) : EngineThread(status), fail_(fail) {}
  // Waits for the thread so it has finished before the object goes away.
  ~FakeTAOProducer() override { Wait(); }

 protected:
  void Execute() override {
    if (fail_) Status.WriteError.Set();
  }

 private:
  bool fail_;
};

TEST_F(BurnJobTest, TrackAtOnceChainsOneProducerPerTrack) {
  struct Case {
    int failTrack;
    int started;
    const char* last;
  } cases[] = {{0, 3, "Recording complete"}, {2, 2, "Recording aborted due to error"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failTrack);
    std::vector<TAOCall> calls;
    // TAOProducer() returns the factory the job calls. It is swapped for a fake here and put back
    // after the run.
    const TAOProducerFactory real = TAOProducer();
    TAOProducer() = [&](JobStatus& s, TPacketList&, std::shared_ptr<BurnCommands>, const TTAOTrackRequest& r) {
      // Producers are numbered in the order the job asks for them, so the number is the track.
      const int number = int(calls.size()) + 1;
      calls.push_back({number, r.CloseSession});
      return std::make_unique<FakeTAOProducer>(s, number == c.failTrack);
    };
    status.ClearRunFlags();
    tracks.clear();
    for (int i = 0; i < 3; ++i) tracks.push_back(sheetTrack("Audio", 2352, 300, 150));
    recorder = std::make_shared<MemoryRecorder>();
    make(kMethodTAO);
    ASSERT_EQ(run(), TBurnJob::StartResult::Started);
    TAOProducer() = real;
    EXPECT_EQ(int(calls.size()), c.started);
    // Only the last of the three tracks asks to close the session.
    for (const TAOCall& call : calls) EXPECT_EQ(call.closeSession, call.track == 3) << call.track;
    EXPECT_TRUE(log().contains("Beginning TAO Burn"));
    EXPECT_EQ(lastLine(), c.last);
  }
}

}  // namespace
}  // namespace qv::test
