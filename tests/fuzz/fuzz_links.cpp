// libFuzzer target for the web links file: any text is read without a crash, no group or
// link number goes past its limit, no URL past 128 characters, and a link opens only as
// an http or https address.
#include <QUrl>
#include <cstddef>
#include <cstdint>

#include "app/export/linksfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv::links;
  const auto groups = ParseLinks(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (groups.size() > size_t(kMaxGroups)) __builtin_trap();
  const QUrl base(QStringLiteral("http://links.example/dir/netdirect.inf"));
  for (const TLinkGroup& g : groups) {
    if (g.Caption.isEmpty() || g.Links.size() > size_t(kMaxLinks)) __builtin_trap();
    for (const TLink& l : g.Links) {
      if (l.Url.size() > kMaxUrlLength || l.Image < 1 || l.Image > 3) __builtin_trap();
      const QUrl target = LinkTarget(base, l.Url);
      if (!target.isEmpty() && target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https"))
        __builtin_trap();
    }
  }
  return 0;
}
