#pragma once
// Keeping the screen saver off while a long job runs: a burn that the screen saver
// (or the power manager it drives) interrupts can ruin a disc. The desktop's
// screen-saver service (org.freedesktop.ScreenSaver on the session bus) is asked to
// hold off, and told when the job is over. Where no such service answers, nothing
// happens and the job runs all the same.
//
// The engine reaches it through ScreenSaverControl::Instance(), so tests can spy on it.
#include <QDBusConnection>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QObject;

namespace qv {

class ScreenSaverControl {
 public:
  virtual ~ScreenSaverControl() = default;
  // Asks the desktop to keep the screen saver off; a second call while held does nothing.
  virtual void Inhibit(const QString& reason) = 0;
  // Lets the screen saver come back; does nothing when not held.
  virtual void Release() = 0;
  virtual bool Held() const = 0;

  // The program's one control: the desktop's service unless a test set another.
  static ScreenSaverControl& Instance();
  // Replaces it (null: back to the desktop's). The caller keeps `control` alive.
  static void SetInstance(ScreenSaverControl* control);
};

// org.freedesktop.ScreenSaver's Inhibit and UnInhibit, called without waiting: the
// cookie comes back later, and a release that comes first un-inhibits on its arrival.
// Lives on the GUI thread.
class DesktopScreenSaver : public ScreenSaverControl {
 public:
  // The session bus, reached at the first Inhibit and only when the environment names
  // one: without a desktop session nothing of D-Bus is started at all.
  DesktopScreenSaver();
  explicit DesktopScreenSaver(QDBusConnection bus);
  ~DesktopScreenSaver() override;

  void Inhibit(const QString& reason) override;
  void Release() override;
  bool Held() const override { return state_->held; }

  static constexpr const char* kService = "org.freedesktop.ScreenSaver";
  static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
  static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

 private:
  // The bus to talk to, or none.
  const QDBusConnection* Bus();

  // What an answer on its way needs to know, shared with it: it may arrive after this
  // control has gone, and still gives its cookie back then.
  struct State {
    bool held = false;
    std::optional<uint32_t> cookie;
    // Counts Inhibit calls: an answer to an earlier one that was released meanwhile is
    // given back at once.
    uint64_t request = 0;
  };

  std::optional<QDBusConnection> bus_;
  bool lookedForSessionBus_ = false;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  // The pending answers' watchers; handed to the application when this control goes.
  std::unique_ptr<QObject> context_;
};

}  // namespace qv
