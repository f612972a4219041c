#pragma once
// Menu items and buttons take "&" as the mark of their access key: a file or folder name
// shown there loses its "&" ("Rock & Roll.mp3" shows "Rock  Roll") and underlines the
// letter after it. Every outside name that becomes such a caption goes through this; a
// command that needs the name back keeps it beside the caption (an action's data), never
// reads it from the caption.
#include <QString>

namespace qv::text {

// The caption that shows `name` as it is written: each "&" doubled.
QString LiteralCaption(const QString& name);

}  // namespace qv::text
