// The main window's commands for the CDDB windows and the drive options.
#include <QLabel>
#include <QLineEdit>

#include "platform/dialogs/dialogs.h"
#include "platform/paths/apptitle.h"
#include "ripper/cdconfig.h"
#include "ripper/cddbdlg.h"
#include "ripper/cddbpro.h"
#include "ripper/cddbsel.h"
#include "ripper/cdmain.h"

void TCDMainForm::ConfigDriveClick() {
  TConfigDlg dlg(*this);
  dlg.exec();
}

void TCDMainForm::ApplyCddbSettings() {
  CDDB.Server = CDDBSettings.Server;
  CDDB.Port = CDDBSettings.Port;
  CDDB.Email = CDDBSettings.Email;
}

void TCDMainForm::ConfigureCDDB1Click() {
  TCDDBDlg dlg(*this);
  dlg.editLocation->setText(CDDBLocation);
  dlg.editServer->setText(CDDBSettings.Server);
  dlg.editEmail->setText(CDDBSettings.Email);
  if (dlg.exec() != QDialog::Accepted) return;
  CDDBLocation = dlg.editLocation->text();
  CDDBSettings.Server = dlg.editServer->text();
  CDDBSettings.Email = dlg.editEmail->text().trimmed();
}

void TCDMainForm::GetFromCDDB1Click() {
  if (CDDBSettings.Email.trimmed().isEmpty()) {
    qv::MessageDlg(QStringLiteral("Please select Configure CD DataBase and input your E-mail address"),
                   qv::MsgType::Information, qv::mbOK);
    return;
  }
  if (Busy()) return;
  ApplyCddbSettings();
  {
    const BusyScope busy(*this, [this] { CDDB.Abort(); });
    RunCddbExchange(this, CDDB, CDDB.Server, [this] { return CDDB.Query(CDReader->TOC()); });
  }
  if (CDDB.HasTitles()) DisplayTOC(false);
  FinishPendingClose();
}

void TCDMainForm::CDDBState(const QString& text) {
  if (!CDDBProgress) return;
  // State texts carry the server's words: shown as they stand.
  CDDBProgress->Label1->setText(text);
  CDDBProgress->Label1->repaint();
}

void TCDMainForm::CDDBError(const QString& message) {
  // An error ends the exchange. The progress window goes first: the box opens centred
  // on the window below it, and would cover all of it but "&Abort", which can no
  // longer do anything.
  if (CDDBProgress) CDDBProgress->hide();
  qv::MessageBox(message, qv::ApplicationTitle::get(), qv::MsgType::Error);
}

void TCDMainForm::CDDBSelectmatch(const std::vector<qv::cddb::CddbMatch>& matches, int& match) {
  if (CDDBProgress) CDDBProgress->hide();
  TCDDBSelectDlg chooser(this);
  QStringList rows;
  for (const qv::cddb::CddbMatch& m : matches)
    rows << QStringList{m.artist, m.title, m.category, m.discId}.join(QLatin1Char('\t'));
  chooser.Setup(QStringLiteral("Inexact matches found"), QStringLiteral("Artist"), QStringLiteral("Album"),
                QStringLiteral("Click the correct artist or abort."), rows);
  if (chooser.exec() == QDialog::Accepted && chooser.Chosen >= 0) match = chooser.Chosen;
  if (match >= 0 && CDDBProgress) CDDBProgress->show();
}
