/*
 * Copies or moves a list of files into one folder through TCopyFile. PlanConflicts runs first, on
 * the caller's thread, and yields one choice per source; Run then hands each choice to its own
 * copier and fills one outcome per source. TTransferJob runs Run on a jthread and publishes the
 * current index and percentage through atomics. It stores the final outcomes under a mutex and
 * sets Finished only after they are stored, so a poller that sees Finished reads the whole list.
 */
#include "app/tools/filetransfer.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QSet>

#include "platform/dialogs/dialogs.h"
#include "platform/paths/samefile.h"

namespace qv {

QString TFileTransfer::DestinationOf(const QString& source) const {
  // With TargetFolder "/music", the source "/a/song.mp3" gives "/music/song.mp3". The source
  // folder plays no part, so two sources with the same file name share one destination.
  return QDir(TargetFolder).filePath(QFileInfo(source).fileName());
}

std::vector<TConflictChoice> TFileTransfer::PlanConflicts(const QStringList& sources,
                                                          const std::function<TConflictChoice(const QString&)>& ask) const {
  std::vector<TConflictChoice> choices;
  // Holds the destinations that earlier sources of this list will occupy. A skipped source claims
  // nothing, so a later source with the same name is asked about only if the file already exists.
  QSet<QString> taken;
  for (const QString& source : sources) {
    const QString target = DestinationOf(source);
    TConflictChoice choice = TConflictChoice::KeepBoth;
    // A file moved onto itself changes nothing and asks nothing.
    const bool conflict = taken.contains(target) || (QFileInfo::exists(target) && !SameFile(target, source));
    // Without an ask function, a conflict keeps KeepBoth.
    if (conflict && ask) choice = ask(target);
    if (choice != TConflictChoice::Skip) taken.insert(target);
    choices.push_back(choice);
  }
  return choices;
}

std::vector<TTransferOutcome> TFileTransfer::Run(const QStringList& sources, const std::vector<TConflictChoice>& choices,
                                                 std::stop_token stop,
                                                 const std::function<void(int, int)>& progress) const {
  // Default-constructed outcomes are Cancelled, which is what every file left after a stop
  // reports.
  std::vector<TTransferOutcome> outcomes(size_t(sources.size()));
  // The stop is tested before each file. A stop that comes in the middle of a file is seen through
  // the copier's Cancelled.
  for (int i = 0; i < sources.size() && !stop.stop_requested(); ++i) {
    // Reports 0 percent for each new file before the copier reports its own percentages.
    if (progress) progress(i, 0);
    TCopyFile copier;
    copier.CopyOrMove = Mode;
    copier.RequestOrSilent = swCRequest;
    copier.BackupOrThrow = swCThrow;
    copier.ProgressOrSilent = swCProgress;
    // If choices is shorter than sources, the remaining files fall back to KeepBoth.
    const TConflictChoice choice = size_t(i) < choices.size() ? choices[size_t(i)] : TConflictChoice::KeepBoth;
    copier.OnConflict = [choice](const QString&) { return choice; };
    // Problems are collected in the outcome; the window tells them after the run.
    copier.OnDialog = [](const QString&) {};
    // Captures progress by reference. The copier calls it only inside Execute, while Run's
    // parameter is still alive.
    copier.OnProgress = [&progress, i](int percent) {
      if (progress) progress(i, percent);
    };
    copier.Cancelled = [&stop] { return stop.stop_requested(); };
    copier.Source = sources[i];
    copier.Destination = DestinationOf(sources[i]);
    TTransferOutcome& outcome = outcomes[size_t(i)];
    outcome.Result = copier.Execute();
    // The copier's own final path is stored, not DestinationOf.
    if (outcome.Result == TCopyResult::Done) outcome.Destination = copier.FinalDestination();
    if (outcome.Result == TCopyResult::Failed) outcome.Error = copier.LastError();
  }
  return outcomes;
}

TTransferJob::~TTransferJob() {
  // Stopping first means the join waits only until the copier's next block, not until the whole
  // list is done.
  Cancel();
  if (thread_.joinable()) thread_.join();
}

void TTransferJob::Start(const TFileTransfer& transfer, const QStringList& sources, std::vector<TConflictChoice> choices) {
  // A started thread stays joinable until the job is destroyed, so a second Start does nothing,
  // even after Finished.
  if (thread_.joinable()) return;
  finished_.store(false);
  // Captures transfer, sources and choices by value, so the caller's objects may go away while the
  // worker runs.
  thread_ = std::jthread([this, transfer, sources, choices = std::move(choices)](std::stop_token stop) {
    std::vector<TTransferOutcome> outcomes = transfer.Run(sources, choices, stop, [this](int index, int percent) {
      // The atomics are stored before OnStep runs, so Index and Percent already show the step
      // while OnStep holds the worker.
      index_.store(index);
      percent_.store(percent);
      if (OnStep) OnStep(index, percent);
    });
    {
      std::lock_guard guard(lock_);
      outcomes_ = std::move(outcomes);
    }
    // Set only after outcomes_ has been filled under the lock, so Finished being true means
    // Outcomes returns the whole list.
    finished_.store(true);
  });
  // A Cancel that came before Start found no thread to stop. The stop is requested here instead,
  // and Run ends before its first file, leaving every outcome Cancelled.
  if (cancelled_.load()) thread_.request_stop();
}

void TTransferJob::Cancel() {
  cancelled_.store(true);
  if (thread_.joinable()) thread_.request_stop();
}

std::vector<TTransferOutcome> TTransferJob::Outcomes() {
  std::lock_guard guard(lock_);
  // Returns a copy, taken under the lock.
  return outcomes_;
}

int DoneCount(const std::vector<TTransferOutcome>& outcomes) {
  return int(std::count_if(outcomes.begin(), outcomes.end(),
                           [](const TTransferOutcome& o) { return o.Result == TCopyResult::Done; }));
}

QString CancelledSummary(const std::vector<TTransferOutcome>& outcomes, TCopyOrMove mode) {
  const int done = DoneCount(outcomes);
  const int total = int(outcomes.size());
  const QString verb = mode == swCMove ? QStringLiteral("moved") : QStringLiteral("copied");
  // For 3 of 5 files moved, this gives "Transfer cancelled: 3 of 5 files moved; the other 2 were
  // not moved." %4 appears twice, so the verb is used in both halves.
  return QStringLiteral("Transfer cancelled: %1 of %2 %3 %4; the other %5 %6 not %4.")
      .arg(done)
      .arg(total)
      .arg(total == 1 ? QStringLiteral("file") : QStringLiteral("files"))
      .arg(verb)
      .arg(total - done)
      .arg(total - done == 1 ? QStringLiteral("was") : QStringLiteral("were"));
}

TConflictChoice AskConflict(const QString& destination) {
  DialogRequest request;
  request.type = MsgType::Confirmation;
  request.caption = captionForType(MsgType::Confirmation);
  request.text = QStringLiteral("%1 already exists.\nReplace it, skip this file, or keep both?")
                     .arg(QDir::toNativeSeparators(destination));
  // Yes, No and All carry the texts Replace, Skip and Keep Both, and the switch below maps them
  // back to choices.
  request.buttons = mbYes | mbNo | mbAll;
  request.buttonTexts = {{mbYes, QStringLiteral("&Replace")},
                         {mbNo, QStringLiteral("&Skip")},
                         {mbAll, QStringLiteral("&Keep Both")}};
  switch (Dialogs::instance().show(request)) {
    case MsgResult::Yes: return TConflictChoice::Replace;
    case MsgResult::All: return TConflictChoice::KeepBoth;
    default: return TConflictChoice::Skip;  // Skip, or the box closed: nothing changes
  }
}

}  // namespace qv
