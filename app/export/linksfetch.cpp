/*
 * Downloads the links file through one QNetworkReply at a time. Start drops any earlier reply,
 * notes whether a local copy exists and sends the request. onFinished takes the body or falls back
 * through fromPrevious, saves the copy and emits Finished with the parsed groups. Every outcome, a
 * refused scheme included, arrives through Finished after Start has returned.
 */
#include "app/export/linksfetch.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "platform/paths/savefile.h"

namespace {

const QString kConnectionAborted = QStringLiteral("Connection error, request aborted");
const QString kConnectionPrevious = QStringLiteral("Connection error, using previous update");
const QString kNotFoundAborted = QStringLiteral("Remote server \"Not Found\" error, request aborted");
const QString kNotFoundPrevious = QStringLiteral("Remote server \"Not Found\" error, using previous update");

}  // namespace

TLinksFetch::TLinksFetch(QObject* parent) : QObject(parent) {
  // Never to another scheme, and never from https down to http.
  net_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

TLinksFetch::~TLinksFetch() {
  // The reply is disconnected first, so the finished signal that aborting can raise never reaches
  // an object being destroyed.
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    delete reply_;
  }
}

QString TLinksFetch::ConnectingText(const QString& url) { return QStringLiteral("Connecting to: ") + url; }

void TLinksFetch::Start(const QUrl& url, const QString& localFile) {
  // Disconnected before the abort so the dropped reply never reaches onFinished and reports in
  // place of the new fetch.
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
  localFile_ = localFile;
  // Recorded now: fromPrevious falls back only to a copy that existed when the fetch began.
  hadPrevious_ = QFile::exists(localFile);
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    // Reported like any failed connection, but after Start returns, as a download is.
    QMetaObject::invokeMethod(this, [this] { emit Finished(fromPrevious(false)); }, Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request(url);
  request.setTransferTimeout(TimeoutMs);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kestrava"));
  reply_ = net_.get(request);
  connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
    // Once more than MaxBytes (1048576 by default) have arrived, the transfer is aborted;
    // onFinished then sees an error and falls back to the previous copy.
    if (received > MaxBytes && reply_) reply_->abort();
  });
  connect(reply_, &QNetworkReply::finished, this, &TLinksFetch::onFinished);
}

TLinksFetch::TResult TLinksFetch::fromPrevious(bool notFound) const {
  TResult result;
  QFile previous(localFile_);
  // Aborted is set only when no previous copy can be opened; a previous copy is read up to
  // MaxBytes.
  if (!hadPrevious_ || !previous.open(QIODevice::ReadOnly)) {
    result.Status = notFound ? kNotFoundAborted : kConnectionAborted;
    result.Aborted = true;
    return result;
  }
  result.Groups = qv::links::ParseLinks(previous.read(MaxBytes));
  result.Status = notFound ? kNotFoundPrevious : kConnectionPrevious;
  return result;
}

void TLinksFetch::onFinished() {
  QNetworkReply* reply = reply_;
  // Cleared before anything is emitted, so Running() is false and a Start made from a Finished
  // handler does not abort this reply.
  reply_ = nullptr;
  reply->deleteLater();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Checked apart from the error code so that a 404 gets the not-found texts.
  if (status == 404) {
    emit Finished(fromPrevious(true));
    return;
  }
  // Reading one byte past MaxBytes tells an oversize body from one of exactly MaxBytes. Any error,
  // a status other than 200 or an empty body falls back with the connection texts.
  const QByteArray body = reply->error() == QNetworkReply::NoError && status == 200 ? reply->read(MaxBytes + 1) : QByteArray();
  if (body.isEmpty() || body.size() > MaxBytes) {
    emit Finished(fromPrevious(false));
    return;
  }
  TResult result;
  result.Groups = qv::links::ParseLinks(body);
  // A copy that cannot be kept (a full disk) leaves the last good one and does not stop
  // the links from showing.
  qv::SaveWholeFile(localFile_, body);
  emit Finished(result);
}
