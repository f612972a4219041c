#pragma once
// The CDDB settings dialog "CDDB Settings": the server (picked from the server's own
// site list) and the e-mail address the handshake sends.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TCDMainForm;

// The homepage of the CDDB service the preset server belongs to.
inline constexpr const char* kCddbHomepage = "https://gnudb.org/";

class TCDDBDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TCDDBDlg(TCDMainForm& form);

  QLineEdit* editServer = nullptr;
  QLineEdit* editLocation = nullptr;
  QLineEdit* editEmail = nullptr;
  QPushButton* btnGetSites = nullptr;
  QLabel* lblAddress = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void FormShow();
  void btnGetSitesClick();
  void lblAddressClick();
  // Opens a URL; replaced in tests.
  std::function<void(const QString&)> OpenAddress;

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  TCDMainForm& form_;
  QString email_;  // the address when the dialog was shown
};
