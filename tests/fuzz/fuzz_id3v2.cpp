// The ID3v2 tag reader, and the writer behind it: whatever tag reads, written back with
// its fields changed, reads back with those fields.
#include <cstdlib>
#include <exception>

#include "app/media/id3v2tag.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TID3v2Tag tag;
  try {
    tag.Load(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const std::exception&) {
    return 0;
  }
  if (!tag.Exists()) return 0;
  using Field = TID3v2Tag::Field;
  for (int f = 0; f < TID3v2Tag::kFieldCount; ++f) (void)tag.Text(Field(f));
  tag.SetText(Field::Title, QStringLiteral("T\u00e9\u2603"));
  tag.SetText(Field::Comment, tag.Text(Field::Comment) + QStringLiteral("!"));
  tag.SetText(Field::Genre, QStringLiteral("Rock"));
  tag.SetText(Field::Composer, QString());
  QByteArray rendered;
  try {
    rendered = tag.Render(int64_t(size));
  } catch (const std::exception&) {
    return 0;
  }
  TID3v2Tag back;
  back.Load(rendered);
  for (int f = 0; f < TID3v2Tag::kFieldCount; ++f)
    if (back.Text(Field(f)) != tag.Text(Field(f))) std::abort();
  if (back.TagSize() != rendered.size() || back.Damaged()) std::abort();
  return 0;
}
