#pragma once
// The file dialogs and the error box the MP3 tool windows share. The windows hold the
// dialogs as replaceable functions, so tests answer them without a dialog appearing.
#include <QString>
#include <functional>

class QWidget;

namespace qv {

using FileDialog = std::function<QString(const QString& suggested)>;

// A save dialog that adds `extension` to a name without one and leaves the question of
// replacing an existing file to the window (which asks through the Dialogs service).
FileDialog SaveFileDialog(QWidget* parent, const QString& caption, const QString& filter, const QString& extension);
// A save dialog that asks itself before replacing a file. A name typed without an
// extension gets `extension` (".ksv") before that question, so the file is written, and
// found again, under the name its filter shows. Empty when cancelled.
QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& filter, const QString& extension);
FileDialog OpenFileDialog(QWidget* parent, const QString& caption, const QString& filter);

// An error that reaches the user: a box with the application's title and a stop icon.
void ShowToolError(const QString& text);

}  // namespace qv
