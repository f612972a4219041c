#pragma once
// The WAV copy chain of the ripper's main window: the CD reader's audio of a sector
// range, read through the same jitter correction as the rip (overlap_reader.h), so a
// copy holds the disc's samples or fails, converted to the chosen output format and
// written to a wave file. The pump moves at most one buffer of 15 sectors (35,280
// bytes) per turn of the event loop, so it runs on the main thread with no worker, and
// its events arrive as main-thread calls.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/audio/waveformat.h"
#include "platform/cd/cd_drive.h"

class QTimer;
namespace qv {
class FormatConverter;
class WavWriter;
namespace ripper {
class OverlapReader;
}
}  // namespace qv

class EWaveCopyError : public std::runtime_error {
 public:
  explicit EWaveCopyError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class TWaveCopy : public QObject {
  Q_OBJECT
 public:
  static constexpr int kBufferSectors = 15;  // 35,280 bytes of CD audio
  static constexpr int kBufferBytes = kBufferSectors * 2352;

  explicit TWaveCopy(QObject* parent = nullptr);
  ~TWaveCopy() override;

  // The source: a drive and the copy range in sectors.
  void SetDrive(const qv::cd::CdDrive& drive) { drive_ = drive; }
  void SetCopyRange(int32_t start, int32_t length);
  int32_t CopyStart() const { return start_; }
  int32_t CopyLength() const { return length_; }
  // The sector up to which the copy has delivered samples.
  int32_t CopyPosition() const { return position_; }

  qv::WaveFormat OutputFormat;
  QString FileName;

  // Opens the chain and starts pumping. Throws EWaveCopyError when the file cannot be
  // created or the converter refuses the format; the chain is then open but stopped.
  void Start();
  // Ends the pumping and closes the file; raises OnStop once per start.
  void Stop();
  // Closes the chain; raises OnClose.
  void Close();
  bool Started() const { return started_; }
  bool IsOpen() const { return open_; }
  // Why the last error event was raised.
  QString LastError() const { return lastError_; }

  std::function<void()> OnStart, OnStop, OnClose;
  std::function<void()> OnError;
  // The wave file closed by itself (it could not be written).
  std::function<void()> OnWaveClose;

 private:
  void Pump();
  void Fail(const QString& why);
  bool WriteOut(const QByteArray& bytes);

  qv::cd::CdDrive drive_;
  int32_t start_ = 0, length_ = 0, position_ = 0;
  bool started_ = false, open_ = false;
  QString lastError_;
  QTimer* pump_;
  std::unique_ptr<qv::ripper::OverlapReader> reader_;
  int64_t delivered_ = 0;  // bytes of audio the reader delivered
  std::unique_ptr<qv::FormatConverter> converter_;
  std::unique_ptr<qv::WavWriter> wave_;
};
