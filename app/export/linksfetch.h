#pragma once
// Fetches the web links file and keeps its local copy.
//
// The file is asked for over HTTP(S) with a time-out; only a 200 answer with a body is
// taken. The body is written beside the local copy under a temporary name, parsed, and
// only then put in the copy's place, so a failed or refused download leaves the previous
// copy as it was. Without a usable download the previous copy, when there is one, is
// shown instead. Runs on the thread that owns it, through its event loop: nothing waits.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <vector>

#include "app/export/linksfile.h"


class TLinksFetch : public QObject {
  Q_OBJECT
 public:
  struct TResult {
    std::vector<qv::links::TLinkGroup> Groups;
    // The status text: empty after a good download, else one of the failure texts.
    QString Status;
    bool Aborted = false;  // nothing to show
  };

  explicit TLinksFetch(QObject* parent = nullptr);
  ~TLinksFetch() override;

  // How long the transfer may stall before it is given up, in milliseconds.
  int TimeoutMs = 15000;
  // The largest links file taken, in bytes.
  qint64 MaxBytes = 1 << 20;

  // Starts a fetch of `url` with its local copy `localFile`; a running one is dropped.
  void Start(const QUrl& url, const QString& localFile);
  bool Running() const { return !reply_.isNull(); }

  static QString ConnectingText(const QString& url);

 signals:
  void Finished(const TLinksFetch::TResult& result);

 private:
  void onFinished();
  TResult fromPrevious(bool notFound) const;

  QNetworkAccessManager net_;
  QPointer<QNetworkReply> reply_;
  QString localFile_;
  bool hadPrevious_ = false;
};
