#pragma once
// The byte string a content scan looks for, with its search settings. A scan locks the
// context while its thread reads it, so its text, case setting and buffer size stay
// fixed for the whole scan.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

namespace qv {

class TContext {
 public:
  static constexpr int kMaxLength = 255;
  static constexpr int kMinBufferKb = 1;
  static constexpr int kMaxBufferKb = 8192;

  TContext() = default;
  TContext(const TContext&) = delete;
  TContext& operator=(const TContext&) = delete;

  // Copies another context's bytes, case setting and replace character, unless locked.
  void Assign(const TContext& other);

  int Length() const { return FLength; }
  const uint8_t* Bytes() const { return FBytes; }
  // The first byte as the search compares it (upper case unless case-sensitive).
  uint8_t FirstByte() const;
  // True when n equals the length and the n bytes equal the context.
  bool Compare(const uint8_t* buffer, int n) const;

  bool CaseSensitive() const { return FCaseSensitive; }
  void setCaseSensitive(bool value);
  QChar ReplaceChar() const { return FReplaceChar; }
  void setReplaceChar(QChar value);
  int BufferSizeKb() const { return FBufferSizeKb; }
  // Throws std::invalid_argument outside 1..8192 or while locked.
  void setBufferSizeKb(int value);
  bool FirstEntryOnly() const { return FFirstEntryOnly; }
  void setFirstEntryOnly(bool value);

  // "<Empty>" when empty; else each byte above 32 as its Latin-1 character and every
  // other byte as ReplaceChar.
  QString ContextAsString() const;
  // Stores the text's Latin-1 bytes (characters beyond Latin-1 become "?"); a text
  // longer than 255 characters is refused (returns false, the context stays as it was).
  bool setContextAsString(const QString& value);

  bool Locked() const { return FLocked.load(); }
  void Lock() { FLocked = true; }
  void Unlock() { FLocked = false; }

 private:
  void RebuildUpper();

  uint8_t FBytes[kMaxLength] = {};
  uint8_t FUpper[kMaxLength] = {};
  int FLength = 0;
  bool FCaseSensitive = false;
  QChar FReplaceChar = u' ';
  int FBufferSizeKb = 64;
  bool FFirstEntryOnly = false;
  std::atomic<bool> FLocked{false};
};

inline uint8_t UpAscii(uint8_t b) { return b >= 'a' && b <= 'z' ? uint8_t(b - 32) : b; }

}  // namespace qv
