/*
 * Holds the searched bytes and an upper-case copy of them, which RebuildUpper refreshes after each
 * change, so a case-insensitive comparison folds only the buffer side. Each setter and Assign is
 * refused while the context is locked: the buffer size throws, the text returns false, and the
 * others leave their value as it was.
 */
#include "app/tools/scancontext.h"

#include <cstring>
#include <stdexcept>

namespace qv {

void TContext::Assign(const TContext& other) {
  if (Locked() || &other == this) return;
  std::memcpy(FBytes, other.FBytes, sizeof FBytes);
  FLength = other.FLength;
  FCaseSensitive = other.FCaseSensitive;
  FReplaceChar = other.FReplaceChar;
  RebuildUpper();
}

uint8_t TContext::FirstByte() const {
  if (FLength == 0) return 0;
  return FCaseSensitive ? FBytes[0] : FUpper[0];
}

bool TContext::Compare(const uint8_t* buffer, int n) const {
  if (n != FLength) return false;
  if (FCaseSensitive) return std::memcmp(buffer, FBytes, size_t(n)) == 0;
  // Only a..z are folded, so other Latin-1 letters must match byte for byte.
  for (int i = 0; i < n; ++i)
    if (UpAscii(buffer[i]) != FUpper[i]) return false;
  return true;
}

void TContext::setCaseSensitive(bool value) {
  if (!Locked()) FCaseSensitive = value;
}

void TContext::setReplaceChar(QChar value) {
  // Values below '!' (control characters and the space) are ignored, keeping the current
  // character.
  if (!Locked() && value >= u'!') FReplaceChar = value;
}

void TContext::setBufferSizeKb(int value) {
  if (Locked() || value < kMinBufferKb || value > kMaxBufferKb)
    throw std::invalid_argument(QStringLiteral("Buffer size must be integer between %1 and %2")
                                    .arg(kMinBufferKb)
                                    .arg(kMaxBufferKb)
                                    .toStdString());
  FBufferSizeKb = value;
}

void TContext::setFirstEntryOnly(bool value) {
  if (!Locked()) FFirstEntryOnly = value;
}

QString TContext::ContextAsString() const {
  if (FLength == 0) return QStringLiteral("<Empty>");
  QString s;
  s.reserve(FLength);
  for (int i = 0; i < FLength; ++i) s += FBytes[i] > 32 ? QChar(FBytes[i]) : FReplaceChar;
  return s;
}

bool TContext::setContextAsString(const QString& value) {
  // The length is checked before conversion. toLatin1 gives one byte per character, so at most 255
  // bytes reach FBytes. Bytes past a shorter new length stay in the array but are never compared,
  // because Compare first requires n to equal FLength.
  if (Locked() || value.size() > kMaxLength) return false;
  const QByteArray bytes = value.toLatin1();
  FLength = int(bytes.size());
  std::memcpy(FBytes, bytes.constData(), size_t(FLength));
  RebuildUpper();
  return true;
}

void TContext::RebuildUpper() {
  for (int i = 0; i < kMaxLength; ++i) FUpper[i] = UpAscii(FBytes[i]);
}

}  // namespace qv
