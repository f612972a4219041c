// Every reader of a file the user chooses or a list names (playlists, tags, audio for the
// player, the converters and the encoder, equalizer presets, the transfer window's
// sources, export header files, the virtual recorder's cue sheets and the files they
// name), handed a named pipe, a link to one, a device and a folder: each refuses at once
// and says what stands there. Nothing opens the pipe: its watch would have had to release
// a reader waiting on it, and counts every one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "app/encoder/lamecoder.h"
#include "app/export/exportlist.h"
#include "app/media/audioinfo.h"
#include "app/media/eqinifile.h"
#include "app/media/id3tags.h"
#include "app/media/id3v2tag.h"
#include "app/media/mp3info.h"
#include "app/media/playlistfile.h"
#include "app/media/playlistkind.h"
#include "app/mp3tools/eqrender.h"
#include "app/mp3tools/mp3towav.h"
#include "app/normalizer/normalizewave.h"
#include "app/tools/copyfile.h"
#include "platform/aspi/virtual/cue_image.h"
#include "platform/audio/mmaudiofile.h"
#include "platform/audio/mmequalizer.h"
#include "platform/audio/mmtrigger.h"
#include "platform/audio/mmwavefile.h"
#include "platform/audio/mpegfile.h"
#include "platform/audio/mpegfilereader.h"
#include "platform/audio/wavfile.h"
#include "platform/ini/profileini.h"
#include "platform/mp3decode/mp3decoder.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/test_env.h"

namespace {

// The words of whatever the call threw; empty when it threw nothing.
QString thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

struct Reader {
  const char* name;
  // The reader's own words for the path; empty for a reader that says nothing and
  // leaves the words to the reader after it.
  std::function<QString(const QString& path)> read;
  enum Words { Named, Unnamed, None };
  // Named: the words name the thing. Unnamed: they say what it is and the caller puts
  // its name before them.
  Words words = Named;
};

TEST(ChosenFiles, EveryReaderRefusesWhatIsNotARegularFile) {
  const QString dir = QDir::cleanPath(qv::test::tempDir()) + "/";
  qv::test::FifoWatch pipe(dir + "pipe");
  ASSERT_TRUE(pipe.Made());
  ASSERT_TRUE(QFile::link(dir + "pipe", dir + "link.mp3"));
  ASSERT_TRUE(QDir().mkpath(dir + "folder.ksv"));
  const QString out = dir + "out/";
  ASSERT_TRUE(QDir().mkpath(out));
  qv::TMMTrigger::Control control;

  const Reader readers[] = {
      {"playlist kind (the next reader names it)",
       [](const QString& p) {
         const auto kind = qv::playlist::KindOfPlaylistFile(p, qv::playlist::TPlaylistKind::PLS);
         return kind == qv::playlist::TPlaylistKind::PLS || p.endsWith(".ksv") ? QString() : QString("no guess");
       },
       Reader::None},
      {"playlist file", [](const QString& p) { return thrown([&] { qv::playlist::LoadItemsFromFile(p); }); }},
      {"audio information (player, File Properties, ID3 window)",
       [](const QString& p) { return thrown([&] { TAudioInfo().LoadFromFile(p); }); }},
      {"ID3v2 tag", [](const QString& p) { return thrown([&] { TID3v2Tag().LoadFromFile(p); }); }},
      {"ID3v2 tag save", [](const QString& p) { return thrown([&] { TID3v2Tag().SaveToFile(p); }); }},
      {"ID3v1 tag save", [](const QString& p) { return thrown([&] { TID3v1Tag().SaveToFile(p); }); }},
      {"MP3 information component",
       [](const QString& p) {
         TMP3Info info;
         info.SetFilename(p);
         return info.Error();
       }},
      {"MPEG file reader (imports, MP3 explorer)", [](const QString& p) { return qv::MpegFileReader(p).Problem(); },
       Reader::Unnamed},
      {"MPEG file information",
       [](const QString& p) {
         TMPEGFile file;
         file.SetFileName(p);
         return file.LastError();
       }},
      {"MP3 decoder (burn, layout)", [](const QString& p) { return thrown([&] { qv::Mp3Decoder decoder(p); }); }},
      {"player's MP3 source",
       [](const QString& p) {
         qv::TMMAudioFile source;
         source.setFileName(p);
         return thrown([&] { source.open(); });
       }},
      {"player's WAV source",
       [](const QString& p) {
         qv::TMMWaveFile source;
         source.setFileName(p);
         return thrown([&] { source.open(); });
       }},
      {"WAV chunks",
       [](const QString& p) {
         QString why;
         qv::FindWavData(p, &why);
         return why;
       },
       Reader::Unnamed},
      {"converter to WAV", [&](const QString& p) { return thrown([&] { qv::ConvertToWav(p, out + "c.wav", control); }); }},
      {"MP3 decode to WAV",
       [&](const QString& p) { return thrown([&] { qv::DecodeMp3ToWav(p, out + "d.wav", control); }); }},
      {"equalizer render",
       [&](const QString& p) {
         return thrown([&] { qv::RenderThroughEqualizer(p, out + "e.wav", qv::TMMEqualizer::Settings{}, control); });
       }},
      {"normalizer", [](const QString& p) { return qv::NormalizeWave(p).Why; }, Reader::Unnamed},
      {"LAME encoder",
       [&](const QString& p) {
         TLameCoder coder;
         coder.SetInputFiles({p});
         coder.SetOutputFiles({out + "l.mp3"});
         return thrown([&] { coder.Process(); });
       }},
      {"equalizer preset",
       [](const QString& p) {
         qv::TMMEqualizer eq;
         return thrown([&] { qv::LoadFromIniFile(eq, p, qv::kEqPresetName); });
       }},
      {"settings file",
       [](const QString& p) { return qv::ProfileIni(p).ReadString("EQ", "Bands", "") == "" ? QString() : QString("read"); },
       Reader::None},
      {"file transfer",
       [&](const QString& p) {
         qv::TCopyFile copier;
         copier.Source = p;
         copier.Destination = out + "t.mp3";
         copier.Execute();
         return copier.LastError();
       }},
      {"export header file",
       [](const QString& p) {
         TExportList list;
         list.HeaderFile = p;
         list.FooterFile = p;
         return list.HtmlText().contains("<table") ? QString() : QString("no table");
       },
       Reader::None},
      {"virtual recorder cue sheet",
       [](const QString& p) {
         qv::aspi::VirtualDisc disc;
         QString error;
         qv::aspi::loadCueImage(p, -11634, disc, &error);
         return error;
       }},
      {"virtual recorder FILE line",
       [&](const QString& p) {
         QFile sheet(dir + "sheet.cue");
         if (!sheet.open(QIODevice::WriteOnly)) return QString("no sheet");
         sheet.write("FILE \"" + QFile::encodeName(p) + "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
         sheet.close();
         qv::aspi::VirtualDisc disc;
         QString error;
         qv::aspi::loadCueImage(dir + "sheet.cue", -11634, disc, &error);
         return error;
       }},
  };
  const struct {
    QString path;
    QString words;
  } things[] = {
      {dir + "pipe", "is a named pipe (FIFO), not a regular file"},
      {dir + "link.mp3", "is a named pipe (FIFO), not a regular file"},
      {"/dev/zero", "is a device, not a regular file"},
      {dir + "folder.ksv", "is a folder, not a file"},
  };
  for (const Reader& reader : readers) {
    for (const auto& thing : things) {
      SCOPED_TRACE(std::string(reader.name) + " on " + thing.path.toStdString());
      const QString said = reader.read(thing.path);
      if (reader.words == Reader::None) {
        EXPECT_EQ(said, QString());
        continue;
      }
      EXPECT_TRUE(said.contains(thing.words)) << said.toStdString();
      // The thing is named with the words (the cue sheet's FILE line by its line).
      if (reader.words == Reader::Named)
        EXPECT_TRUE(said.contains(thing.path) || said.contains("sheet.cue line 1")) << said.toStdString();
    }
  }
  EXPECT_EQ(pipe.Opened(), 0);
  // Nothing was written for what could not be read.
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}

}  // namespace
