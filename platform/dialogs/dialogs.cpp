/*
 * Sends every message box and notice through one Dialogs service: the one passed to install, or a
 * console service when none is. MessageDlg, NotifyDlg, MessageBox and ShowMessage each build a
 * DialogRequest, taking the caption from the type or the application title, and pass it to the
 * current service. ConsoleDialogs answers by walking the button flags in a fixed order.
 */
#include "platform/dialogs/dialogs.h"

#include <atomic>
#include <cstdio>

#include "platform/paths/apptitle.h"

namespace qv {

namespace {
// Built on first use, so a console service exists even when nothing was ever installed.
ConsoleDialogs& consoleDialogs() {
  static ConsoleDialogs console;
  return console;
}
// The release store in install pairs with the acquire load in instance, so a thread that sees the
// pointer also sees the service fully built.
std::atomic<Dialogs*> installed{nullptr};

// The console's choice order: the first flag set here wins, so mbYesNoCancel answers Yes and
// mbOKCancel answers OK.
const MsgButton kButtonOrder[] = {mbOK,    mbYes,  mbNo,  mbCancel,  mbAbort,
                                  mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll};
}  // namespace

Dialogs& Dialogs::instance() {
  Dialogs* d = installed.load(std::memory_order_acquire);
  return d ? *d : consoleDialogs();
}

void Dialogs::install(Dialogs* dialogs) { installed.store(dialogs, std::memory_order_release); }

MsgResult resultForButton(MsgButton button) {
  switch (button) {
    case mbYes: return MsgResult::Yes;
    case mbNo: return MsgResult::No;
    case mbOK: return MsgResult::OK;
    case mbCancel: return MsgResult::Cancel;
    case mbAbort: return MsgResult::Abort;
    case mbRetry: return MsgResult::Retry;
    case mbIgnore: return MsgResult::Ignore;
    case mbAll: return MsgResult::All;
    case mbNoToAll: return MsgResult::NoToAll;
    case mbYesToAll: return MsgResult::YesToAll;
  }
  // Reached by a value that is not one of the single flags, such as mbYes | mbNo.
  return MsgResult::None;
}

QString captionForType(MsgType type) {
  switch (type) {
    case MsgType::Warning: return QStringLiteral("Warning");
    case MsgType::Error: return QStringLiteral("Error");
    case MsgType::Information: return QStringLiteral("Information");
    case MsgType::Confirmation: return QStringLiteral("Confirm");
    case MsgType::Custom: break;
  }
  return ApplicationTitle::get();
}

MsgResult ConsoleDialogs::show(const DialogRequest& request) {
  std::fprintf(stderr, "[%s] %s\n", qPrintable(request.caption), qPrintable(request.text));
  for (MsgButton b : kButtonOrder)
    if (request.buttons & b) return resultForButton(b);
  // No button flags set (0) still answers OK.
  return MsgResult::OK;
}

MsgResult MessageDlg(const QString& text, MsgType type, MsgButtons buttons) {
  return Dialogs::instance().show({type, captionForType(type), text, buttons});
}

void NotifyDlg(const QString& text, MsgType type) {
  Dialogs::instance().notify({type, captionForType(type), text, mbOK});
}

MsgResult MessageBox(const QString& text, const QString& caption, MsgType type, MsgButtons buttons) {
  return Dialogs::instance().show({type, caption, text, buttons});
}

void ShowMessage(const QString& text) {
  Dialogs::instance().show({MsgType::Custom, ApplicationTitle::get(), text, mbOK});
}

QString ShortenedList(const QStringList& entries, int shown, const QString& separator) {
  QString text = entries.mid(0, shown).join(separator);
  // Five entries with shown = 3 give "a\nb\nc\n... and 2 more.".
  if (entries.size() > shown) text += separator + QStringLiteral("... and %1 more.").arg(entries.size() - shown);
  return text;
}

}  // namespace qv
