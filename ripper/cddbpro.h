#pragma once
// The progress window of a CDDB exchange: it animates while the exchange runs, shows
// the client's state texts, and "&Abort" (or closing it) ends the exchange.
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
namespace qv::cddb {
class CddbClient;
}

class TCDDBProgress : public QWidget {
  Q_OBJECT
 public:
  TCDDBProgress(qv::cddb::CddbClient& client, const QString& server, QWidget* owner);
  ~TCDDBProgress() override;

  QProgressBar* Gauge = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* btnCancel = nullptr;
  QTimer* Timer = nullptr;

  void TimerTimer();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  qv::cddb::CddbClient& client_;
};

extern TCDDBProgress* CDDBProgress;

// Runs an exchange of the client behind a progress window owned by `owner` (above it),
// modal to the whole program until it returns; the window that was active is active
// again afterwards. Returns what the exchange returned.
bool RunCddbExchange(QWidget* owner, qv::cddb::CddbClient& client, const QString& server,
                     const std::function<bool()>& exchange);
