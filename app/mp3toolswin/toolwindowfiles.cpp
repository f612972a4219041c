/*
 * Builds the file dialogs that the tool windows hold as FileDialog functions, plus a save dialog
 * asked directly, and shows their errors in a box.
 */
#include "app/mp3toolswin/toolwindowfiles.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "platform/dialogs/dialogs.h"
#include "platform/paths/apptitle.h"

namespace qv {

FileDialog SaveFileDialog(QWidget* parent, const QString& caption, const QString& filter, const QString& extension) {
  // If the window is deleted before a function held elsewhere runs, the QPointer hands the dialog
  // a null parent instead of a dangling one.
  QPointer<QWidget> owner(parent);
  return [owner, caption, filter, extension](const QString& suggested) {
    QString name = QFileDialog::getSaveFileName(owner, caption, suggested, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    // Example: "song" becomes "song.mp3", while "song.MP3" is kept as it is.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += extension;
    return name;
  };
}

QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& filter, const QString& extension) {
  QFileDialog dialog(parent, caption, QString(), filter);
  dialog.setObjectName(QStringLiteral("SaveFileDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // QFileDialog takes the suffix without its dot, so ".ksv" is passed as "ksv".
  dialog.setDefaultSuffix(extension.mid(extension.startsWith(QLatin1Char('.')) ? 1 : 0));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  QString name = dialog.selectedFiles().first();
  // A desktop's own dialog may leave the suffix to its caller.
  if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += extension;
  return name;
}

FileDialog OpenFileDialog(QWidget* parent, const QString& caption, const QString& filter) {
  QPointer<QWidget> owner(parent);
  return [owner, caption, filter](const QString& suggested) {
    return QFileDialog::getOpenFileName(owner, caption, suggested, filter);
  };
}

void ShowToolError(const QString& text) { MessageBox(text, ApplicationTitle::get(), MsgType::Error); }

}  // namespace qv
