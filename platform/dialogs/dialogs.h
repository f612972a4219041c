#pragma once
// The message boxes and message dialogs of both programs go through one service.
// Windows and engine threads call it from any thread; the GUI programs install an
// implementation that shows real boxes on the GUI thread, tests install a
// scripted one, and tools without windows get the console default.
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

enum MsgButton : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbAll = 1u << 7,
  mbNoToAll = 1u << 8,
  mbYesToAll = 1u << 9,
};
using MsgButtons = unsigned;
inline constexpr MsgButtons mbYesNo = mbYes | mbNo;
inline constexpr MsgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr MsgButtons mbOKCancel = mbOK | mbCancel;

enum class MsgResult { None, OK, Cancel, Abort, Retry, Ignore, Yes, No, All, NoToAll, YesToAll };

struct DialogRequest {
  MsgType type = MsgType::Information;
  QString caption;
  QString text;
  MsgButtons buttons = mbOK;
  // Captions that replace a button's standard one (a box whose answers are not yes or no).
  std::vector<std::pair<MsgButton, QString>> buttonTexts;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows the box and returns the button the user chose. Callable from any thread.
  virtual MsgResult show(const DialogRequest& request) = 0;
  // Shows a box that only informs (OK alone) without waiting for it to be closed, so
  // a worker thread that reports a failure never waits for the user. Callable from
  // any thread; by default the same as show.
  virtual void notify(const DialogRequest& request) { show(request); }

  // The installed service; the console service when none is installed.
  static Dialogs& instance();
  // Installs a service for the rest of the process (nullptr restores the console one).
  // The caller keeps ownership and must keep it alive while it is installed.
  static void install(Dialogs* dialogs);
};

// Writes every box to standard error and answers with its first button.
class ConsoleDialogs : public Dialogs {
 public:
  MsgResult show(const DialogRequest& request) override;
};

// The result a box returns for a button flag.
MsgResult resultForButton(MsgButton button);
// The caption a message dialog of that type shows ("Warning", "Error", "Information", "Confirm").
QString captionForType(MsgType type);

// A message dialog: the caption comes from its type.
MsgResult MessageDlg(const QString& text, MsgType type, MsgButtons buttons);
// A message dialog with an OK button that its caller does not wait for.
void NotifyDlg(const QString& text, MsgType type);
// A message box with a caption of its own.
MsgResult MessageBox(const QString& text, const QString& caption, MsgType type, MsgButtons buttons = mbOK);
// A plain notice with the application title as caption and an OK button.
void ShowMessage(const QString& text);

// The first `shown` entries of a list, one a line (or separated by `separator`), then
// "... and N more." for the rest, so that a box naming many files still fits the screen
// (the box itself only shortens each line).
QString ShortenedList(const QStringList& entries, int shown, const QString& separator = QStringLiteral("\n"));

}  // namespace qv
