#include "app/mp3toolswin/toolwindowfiles.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "platform/dialogs/dialogs.h"
#include "platform/paths/apptitle.h"

namespace qv {

FileDialog SaveFileDialog(QWidget* parent, const QString& caption, const QString& filter, const QString& extension) {
  QPointer<QWidget> owner(parent);
  return [owner, caption, filter, extension](const QString& suggested) {
    QString name = QFileDialog::getSaveFileName(owner, caption, suggested, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += extension;
    return name;
  };
}

FileDialog OpenFileDialog(QWidget* parent, const QString& caption, const QString& filter) {
  QPointer<QWidget> owner(parent);
  return [owner, caption, filter](const QString& suggested) {
    return QFileDialog::getOpenFileName(owner, caption, suggested, filter);
  };
}

void ShowToolError(const QString& text) { MessageBox(text, ApplicationTitle::get(), MsgType::Error); }

}  // namespace qv
