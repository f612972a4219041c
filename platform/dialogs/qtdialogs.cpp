#include "platform/dialogs/qtdialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <utility>
#include <vector>

namespace qv {

namespace {

QMessageBox::Icon iconFor(MsgType type) {
  switch (type) {
    case MsgType::Warning: return QMessageBox::Warning;
    case MsgType::Error: return QMessageBox::Critical;
    case MsgType::Information: return QMessageBox::Information;
    case MsgType::Confirmation: return QMessageBox::Question;
    case MsgType::Custom: break;
  }
  return QMessageBox::NoIcon;
}

struct ButtonText {
  MsgButton button;
  const char* text;
  QMessageBox::ButtonRole role;
};

const ButtonText kButtons[] = {
    {mbYes, "&Yes", QMessageBox::YesRole},       {mbNo, "&No", QMessageBox::NoRole},
    {mbOK, "OK", QMessageBox::AcceptRole},       {mbCancel, "Cancel", QMessageBox::RejectRole},
    {mbAbort, "&Abort", QMessageBox::RejectRole}, {mbRetry, "&Retry", QMessageBox::AcceptRole},
    {mbIgnore, "&Ignore", QMessageBox::AcceptRole}, {mbAll, "&All", QMessageBox::YesRole},
    {mbNoToAll, "N&o to All", QMessageBox::NoRole}, {mbYesToAll, "Yes to &All", QMessageBox::YesRole},
};

// Tells a close from the title bar apart from a button: a button ends the box without a
// close event, the title bar (or the window manager) sends one.
class CloseWatch : public QObject {
 public:
  bool closed = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) closed = true;
    return false;
  }
};

// The window a box belongs to, so that it opens centred on it and above it: the modal
// window in front, else the active window, else a shown window that stays on top (it
// would cover a box that belongs to no window), else a shown window of the program that
// is no tool window, else any shown window. A box without an owner goes where the window
// manager likes, often the desktop's top left corner. A box that comes just as a dialog
// closed (a playlist read after its file dialog) meets no active window: it belongs to
// the program's window, not to a tool window beside it, which would get the keyboard
// when the box goes.
QWidget* ownerWindow() {
  for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
    if (w && w->isVisible()) return w->window();
  QWidget* window = nullptr;
  QWidget* tool = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // A disabled window would disable the box it owns.
    if (!w->isVisible() || !w->isEnabled() || w->isMinimized() || w->windowType() == Qt::ToolTip ||
        w->windowType() == Qt::Popup)
      continue;
    if (w->windowFlags() & Qt::WindowStaysOnTopHint) return w;
    QWidget*& kind = w->windowType() == Qt::Tool ? tool : window;
    if (!kind) kind = w;
  }
  return window ? window : tool;
}

// A box the user must answer has the keyboard while it stands, whatever window had it
// before: one shown as another window was closing may be left without it by the
// desktop, and the keys typed at it would go nowhere.
class TakesKeyboard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* box = static_cast<QWidget*>(watched);
      QTimer::singleShot(0, box, [box] {
        if (box->isVisible() && QApplication::activeWindow() != box) {
          box->raise();
          box->activateWindow();
        }
      });
    }
    return false;
  }
};

// A paragraph wraps to at most this many lines of the fitting width before it is cut.
constexpr int kParagraphLines = 8;

// Texts of boxes carry outside text (file names, tags, server replies): shown as they
// stand, never as markup or links, and never wider or taller than the screen.
void makePlain(QMessageBox& box, const QString& text) {
  box.setTextFormat(Qt::PlainText);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  const QScreen* screen = box.parentWidget() ? box.parentWidget()->screen() : QGuiApplication::primaryScreen();
  const int width = screen ? screen->availableGeometry().width() / 2 : 640;
  box.setText(FitBoxText(text, QFontMetrics(box.font()), std::max(width, 200)));
}

MsgResult showHere(const DialogRequest& request) {
  QMessageBox box(iconFor(request.type), request.caption, request.text, QMessageBox::NoButton, ownerWindow());
  box.setObjectName(QStringLiteral("MessageDialog"));
  makePlain(box, request.text);
  std::vector<std::pair<QAbstractButton*, MsgButton>> made;
  for (const ButtonText& b : kButtons) {
    if (!(request.buttons & b.button)) continue;
    QString text = QString::fromLatin1(b.text);
    for (const auto& [button, caption] : request.buttonTexts)
      if (button == b.button) text = caption;
    made.emplace_back(box.addButton(text, b.role), b.button);
  }
  if (made.empty()) made.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mbOK);
  CloseWatch watch;
  box.installEventFilter(&watch);
  TakesKeyboard keyboard;
  box.installEventFilter(&keyboard);
  box.exec();
  box.removeEventFilter(&keyboard);
  box.removeEventFilter(&watch);
  // Closed from the title bar: Cancel where there is no Cancel or No to give, as
  // Windows answers for a box whose only button is OK (OK, Enter and Escape give OK).
  if (watch.closed && !(request.buttons & (mbCancel | mbNo))) return MsgResult::Cancel;
  for (auto& [widget, button] : made)
    if (box.clickedButton() == widget) return resultForButton(button);
  // Closed without a button: the answer of Escape, as Windows gives it.
  if (request.buttons & mbCancel) return MsgResult::Cancel;
  if (request.buttons & mbNo) return MsgResult::No;
  return MsgResult::OK;
}

}  // namespace

QString FitBoxText(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList paragraphs = text.split(u'\n');
  for (QString& paragraph : paragraphs) {
    QStringList runs = paragraph.split(u' ');
    for (QString& run : runs)
      if (metrics.horizontalAdvance(run) > width) run = metrics.elidedText(run, Qt::ElideMiddle, width);
    paragraph = runs.join(u' ');
    if (metrics.horizontalAdvance(paragraph) > width * kParagraphLines)
      paragraph = metrics.elidedText(paragraph, Qt::ElideMiddle, width * kParagraphLines);
  }
  return paragraphs.join(u'\n');
}

void QtDialogs::notify(const DialogRequest& request) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    ConsoleDialogs().show(request);
    return;
  }
  // A box of its own that closes itself; nothing runs a loop for it, so the GUI
  // thread may tear down the job that raised it while it is open.
  QMetaObject::invokeMethod(app, [request] {
    auto* box = new QMessageBox(iconFor(request.type), request.caption, request.text, QMessageBox::Ok, ownerWindow());
    box->setObjectName(QStringLiteral("MessageDialog"));
    makePlain(*box, request.text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  }, Qt::QueuedConnection);
}

MsgResult QtDialogs::show(const DialogRequest& request) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return ConsoleDialogs().show(request);
  if (QThread::currentThread() == app->thread()) return showHere(request);
  MsgResult result = MsgResult::None;
  QMetaObject::invokeMethod(app, [&] { result = showHere(request); }, Qt::BlockingQueuedConnection);
  return result;
}

}  // namespace qv
