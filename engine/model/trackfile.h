#pragma once
// Reads a layout track's sectors from its image file, or from two: a track a cue sheet
// continues from one FILE into the next starts with the end of the earlier file. Every
// reader of a track's image (the producers, the sector browser, the BIN chunker, the track
// checker) reads through here, so all of them see the same sectors. Only regular files
// are opened: a pipe put in a file's place would hold the reader for ever.
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/model/trackimagedata.h"

namespace qv {

class TTrackFile {
 public:
  // Where the track's sectors are: one piece per file, in order. A piece's file may end
  // inside its last sector; the rest of that sector reads as zeros.
  struct Piece {
    QString FileName;
    int64_t Offset = 0;   // of the piece's first byte in its file
    int64_t Bytes = 0;    // the file holds for the piece
    int64_t Sectors = 0;  // the piece covers on disc
  };
  static std::vector<Piece> PiecesOf(const TTrackImageData& track);

  // Opens the file that holds sector `sector` of the track. False with the reason in Error(),
  // words about FileName() such as "it does not exist".
  bool Open(const TTrackImageData& track, int64_t sector = 0);
  // Fills `sectors` sectors (zeros past the track's end). False when a file cannot be read
  // or holds less than the layout measured; the buffer is then all zero, and Error() says why.
  bool Read(uint8_t* buffer, int64_t sectors);

  const QString& Error() const { return error_; }
  // The file last opened or read: log lines name it.
  const QString& FileName() const { return fileName_; }

 private:
  bool OpenPiece(size_t piece, int64_t sectorInPiece);

  std::vector<Piece> pieces_;
  int32_t bytesPerSector_ = 0;
  size_t piece_ = 0;
  int64_t sectorInPiece_ = 0;
  QFile file_;
  QString fileName_;
  QString error_;
};

}  // namespace qv
