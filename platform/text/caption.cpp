#include "platform/text/caption.h"

namespace qv::text {

QString LiteralCaption(const QString& name) {
  QString caption = name;
  caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return caption;
}

}  // namespace qv::text
