#pragma once
// The disc in a virtual recorder: sessions, tracks and where each recorded sector's
// bytes live, kept in the recorder folder ("disc.ini") so it outlasts eject, load and
// restarts.
//
// Sector bytes are described by extents: a run of LBAs whose sectors come from a file
// (an image made elsewhere, or the recorder's own "disc.data" once it writes) or are
// generated (the silence or empty data sectors of a pregap the drive laid down). A
// recording appends tracks, sessions and extents; nothing here depends on how the
// sectors arrived (track, session or raw disc at once).
#include <QFile>
#include <QString>
#include <map>
#include <memory>
#include <cstdint>
#include <vector>

namespace qv::aspi {

enum class TrackMode { Audio, Mode1, Mode2 };

// Control nibble of the TOC and the Q sub-channel: 0 audio, 4 data.
uint8_t controlOf(TrackMode mode);
QString trackModeName(TrackMode mode);  // "audio", "mode1", "mode2"
bool parseTrackMode(const QString& text, TrackMode& mode);

struct DiscTrack {
  int number = 1;
  int session = 1;
  TrackMode mode = TrackMode::Audio;
  uint8_t control = 0;   // as recorded; 0 or 4 plus copy/pre-emphasis bits
  int32_t pregap = 0;    // INDEX 00 sectors recorded before start (part of this track)
  int32_t start = 0;     // INDEX 01
  int32_t length = 0;    // from start to the end of the track's last sector
  int32_t runOut = 0;    // unreadable run-out blocks after it (track at once)
  // CD-Text of the track (READ TOC format 5) and its ISRC (READ SUB-CHANNEL format 03h).
  QString title, performer, isrc;
  std::vector<int32_t> indexes;  // LBAs of INDEX 02, 03, ... as the host laid them out
  // The index an LBA of the track lies in: 0 in the pregap, else 1 and up.
  int indexAt(int32_t lba) const {
    if (lba < start) return 0;
    int index = 1;
    for (int32_t at : indexes)
      if (lba >= at) ++index;
    return index;
  }
  int32_t end() const { return start + length; }
  int32_t pregapStart() const { return start - pregap; }
};

struct DiscSession {
  int number = 1;
  int32_t leadInStart = 0;   // LBA of the session's lead-in
  int32_t leadOutStart = 0;  // LBA of its lead-out (the end of its last track)
  uint8_t discType = 0x00;   // 00h CD-DA/CD-ROM, 10h CD-I, 20h CD-ROM XA
  bool closed = true;        // lead-in and lead-out written
};

struct SectorExtent {
  enum class Source { File, Silence, EmptyData };
  Source source = Source::File;
  int32_t lba = 0;
  int32_t count = 0;
  TrackMode mode = TrackMode::Audio;  // what generated sectors hold
  QString file;                       // absolute path for Source::File
  int64_t offset = 0;                 // byte offset of the first sector in the file
  int sectorSize = 2352;              // 2352 raw, or 2048 Mode 1 user data to encode
  bool contains(int32_t at) const { return at >= lba && at < lba + count; }
};

class VirtualDisc {
 public:
  enum class Kind { Blank, Image, Recorded };
  enum class Status { Blank = 0, Appendable = 1, Complete = 2 };

  static VirtualDisc blank(int minutes, int32_t leadInStart);

  Kind kind = Kind::Blank;
  Status status = Status::Blank;
  int minutes = 80;
  int32_t firstLeadIn = -11634;   // the disc's (ATIP) lead-in start
  int32_t nextLeadIn = -11634;    // lead-in start of the next session (not complete)
  int32_t nextWritable = 0;       // next writable address (not complete)
  int32_t lastLeadOut = 359849;   // last possible lead-out start
  QString source;                 // the image a loaded disc came from
  QString origin;                 // the recorder.ini choice that put this disc in
  bool ejected = false;           // the tray is open; the disc waits outside it
  QString subq;                   // Q of every frame written raw (16 bytes each), if any
  QString title, performer;       // CD-Text of the disc (block 0); none when all are empty
  QString catalog;                // UPC/EAN of the disc
  int32_t subqStart = 0;          // the LBA of its first record
  std::vector<DiscSession> sessions;
  std::vector<DiscTrack> tracks;
  std::vector<SectorExtent> extents;

  const DiscTrack* track(int number) const;
  // The track whose pregap, body or run-out holds the LBA (null outside every track).
  const DiscTrack* trackAt(int32_t lba) const;
  const DiscSession* session(int number) const;
  const SectorExtent* extentAt(int32_t lba) const;
  // The run-out block after a track written at once holds the LBA.
  bool inRunOut(int32_t lba) const;
  bool writable() const { return status != Status::Complete; }
  bool hasCdText() const;
  int lastTrackNumber() const { return tracks.empty() ? 0 : tracks.back().number; }
  int32_t leadOut() const { return sessions.empty() ? 0 : sessions.back().leadOutStart; }

  // disc.ini in the folder. load() of a folder without it yields false.
  bool save(const QString& iniPath, QString* error = nullptr) const;
  static bool load(const QString& iniPath, VirtualDisc& disc, QString* error = nullptr);
};

// Reads recorded sectors of a disc, keeping its files open between sectors.
class SectorReader {
 public:
  explicit SectorReader(const VirtualDisc& disc) : disc_(disc) {}
  // The 2352 bytes of a recorded sector, unscrambled. False when the LBA holds no
  // recorded sector (error left empty) or its file cannot be read (error says why).
  bool read(int32_t lba, uint8_t* out, QString* error = nullptr);

 private:
  const VirtualDisc& disc_;
  std::map<QString, std::unique_ptr<QFile>> files_;
};

// A text value as disc.ini keeps it, so that it reads back the same: in double quotes
// when blanks at its ends, or a pair of enclosing quotes, would otherwise be lost on
// reading (the settings files' rule trims a value and drops one pair of quotes).
QString iniValue(const QString& value);

// CD-Text fields hold at most 160 printable ASCII characters; others become '?'.
constexpr int kCdTextFieldMax = 160;
QString cdTextField(const QString& text);
// "CCOOOYYSSSSS": country and owner letters or digits, year and serial digits.
bool validIsrc(const QString& isrc);
// Thirteen digits (UPC/EAN).
bool validCatalog(const QString& catalog);

// LBA as absolute binary MSF (LBA 0 = 00:02:00; the lead-in wraps to 90:00:00 and up).
void lbaToMsf(int32_t lba, uint8_t& m, uint8_t& s, uint8_t& f);
int32_t msfToLba(uint8_t m, uint8_t s, uint8_t f);
inline uint8_t toBcd(int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }

}  // namespace qv::aspi
