#include "ripper/cddbdlg.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/readonlyfield.h"
#include "ripper/cdmain.h"
#include "ripper/cddbpro.h"
#include "ripper/cddbsel.h"

namespace {
const QString kNoEmail = QStringLiteral("Please select Configure CD DataBase and input your E-mail address");

// A label holding a link that Tab reaches. A label focused by Tab marks nothing until a
// second Tab moves on to its link; this one moves there at once, so the link shows the
// focus as soon as the label has it.
class LinkLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLabel::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
      QLabel::focusNextPrevChild(event->reason() == Qt::TabFocusReason);
  }
};
}  // namespace

TCDDBDlg::TCDDBDlg(TCDMainForm& form) : QDialog(&form), form_(form) {
  setObjectName(QStringLiteral("CDDBDlg"));
  setWindowTitle(QStringLiteral("CDDB Settings"));
  auto* server = new QGroupBox(QStringLiteral(" CDDB server "), this);
  editServer = new QLineEdit(server);
  editServer->setObjectName(QStringLiteral("editServer"));
  qv::ReadOnlyField(editServer);
  // The two fields share one group and no captions: each is named by what it holds.
  editServer->setAccessibleName(QStringLiteral("CDDB Server Address"));
  editLocation = new QLineEdit(server);
  editLocation->setObjectName(QStringLiteral("editLocation"));
  qv::ReadOnlyField(editLocation);
  editLocation->setAccessibleName(QStringLiteral("CDDB Server Location"));
  btnGetSites = new QPushButton(QStringLiteral("&Get List"), server);
  btnGetSites->setObjectName(QStringLiteral("btnGetSites"));
  connect(btnGetSites, &QPushButton::clicked, this, &TCDDBDlg::btnGetSitesClick);
  auto* serverGrid = new QGridLayout(server);
  serverGrid->addWidget(editServer, 0, 0);
  serverGrid->addWidget(btnGetSites, 0, 1);
  serverGrid->addWidget(editLocation, 1, 0, 1, 2);

  auto* mail = new QGroupBox(QStringLiteral(" E-mail settings "), this);
  auto* mailLabel = new QLabel(QStringLiteral("&Your E-mail settings:"), mail);
  editEmail = new QLineEdit(mail);
  editEmail->setObjectName(QStringLiteral("editEmail"));
  mailLabel->setBuddy(editEmail);
  auto* mailColumn = new QVBoxLayout(mail);
  mailColumn->addWidget(mailLabel);
  mailColumn->addWidget(editEmail);

  auto* credits = new QGroupBox(this);
  lblAddress = new LinkLabel(QString::fromLatin1(kCddbHomepage), credits);
  lblAddress->setObjectName(QStringLiteral("lblAddress"));
  // Tab reaches the link and Return opens it, as a click does (see eventFilter).
  lblAddress->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  lblAddress->installEventFilter(this);
  lblAddress->setCursor(Qt::PointingHandCursor);
  connect(lblAddress, &QLabel::linkActivated, this, &TCDDBDlg::lblAddressClick);
  lblAddress->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(QString::fromLatin1(kCddbHomepage)));
  auto* creditRow = new QHBoxLayout(credits);
  creditRow->addWidget(new QLabel(QStringLiteral("CDDB homepage:"), credits));
  creditRow->addWidget(lblAddress, 1);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);

  auto* column = new QVBoxLayout(this);
  column->addWidget(server);
  column->addWidget(mail);
  column->addWidget(credits);
  column->addLayout(buttons);

  OpenAddress = [](const QString& address) {
    const QUrl url(address);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
      QDesktopServices::openUrl(url);
  };
}

void TCDDBDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TCDDBDlg::FormShow() { email_ = form_.CDDBSettings.Email; }

void TCDDBDlg::btnGetSitesClick() {
  if (editEmail->text().trimmed().isEmpty()) {
    qv::MessageDlg(kNoEmail, qv::MsgType::Information, qv::mbOK);
    return;
  }
  form_.CDDBSettings.Email = editEmail->text().trimmed();
  qv::cddb::CddbClient& client = form_.CDDB;
  // The list is fetched once per run.
  if (client.Sites.empty()) {
    form_.ApplyCddbSettings();
    RunCddbExchange(this, client, client.Server, [&client] { return client.QuerySites(); });
  }
  if (client.Sites.empty()) return;
  TCDDBSelectDlg chooser(this);
  QStringList rows;
  for (const qv::cddb::CddbSite& site : client.Sites) rows << site.address() + QLatin1Char('\t') + site.location;
  chooser.Setup(QStringLiteral("Available CDDB sites"), QStringLiteral("Internet Address"),
                QStringLiteral("Located at"), QStringLiteral("Select a site close to you."), rows);
  if (chooser.exec() != QDialog::Accepted || chooser.Chosen < 0 || chooser.Chosen >= int(client.Sites.size()))
    return;
  const qv::cddb::CddbSite& site = client.Sites[size_t(chooser.Chosen)];
  // The site's own port goes with it, whatever port the settings name.
  editServer->setText(QStringLiteral("%1:%2").arg(site.host).arg(site.port));
  editLocation->setText(site.location);
}

void TCDDBDlg::lblAddressClick() {
  if (OpenAddress) OpenAddress(QString::fromLatin1(kCddbHomepage));
}

bool TCDDBDlg::eventFilter(QObject* watched, QEvent* event) {
  // Return on the label opens its link whether or not the link itself has the focus
  // (a click on the label gives the label the focus, not the link); the dialog's OK
  // would take it otherwise.
  if (watched == lblAddress && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      lblAddressClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TCDDBDlg::done(int result) {
  if (result == QDialog::Accepted && editEmail->text().trimmed().isEmpty()) {
    qv::MessageDlg(kNoEmail, qv::MsgType::Information, qv::mbOK);
    return;
  }
  if (result != QDialog::Accepted) form_.CDDBSettings.Email = email_;
  QDialog::done(result);
}
