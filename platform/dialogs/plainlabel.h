#pragma once
// A label that shows its text as it stands. A label left to guess takes text that looks
// like markup for markup, and captions, file names, tags and server texts are not ours:
// an image source naming a pipe in a track caption would block the painter.
#include <QLabel>

namespace qv {

inline QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The same, named: a label a window's code or tests find by its object name.
inline QLabel* PlainLabel(const QString& text, QWidget* parent, const char* objectName) {
  QLabel* label = PlainLabel(text, parent);
  label->setObjectName(QLatin1String(objectName));
  return label;
}

}  // namespace qv
