#pragma once
// Small makers for the engine windows' controls: each control carries its name.
#include <QPushButton>
#include <QString>

// A push button that is never the dialog's default: Enter in an edit does not press it.
inline QPushButton* MakeFormButton(QWidget* owner, const char* name, const QString& text) {
  auto* button = new QPushButton(text, owner);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}
