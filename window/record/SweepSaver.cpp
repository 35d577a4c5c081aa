/*
 * Queues every job on a pool of one thread, so jobs run one after another in the order they were
 * handed in. Each job reports its SaveOutcome through a queued call on the saver's own thread. The
 * journal is touched only by the writer thread; other threads read only journal_fd_.
 * journal_failure_reported_ lets a journal's failure reach a callback just once.
 */
#include "SweepSaver.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "PosixCalls.h"
#include "SaveErrorText.h"
#include "SweepCsv.h"

namespace {

// Encoding into memory fails only when memory runs out.
bool Encoded(const QImage& plot, QByteArray* png) {
  QBuffer buffer(png);
  buffer.open(QIODevice::WriteOnly);
  return plot.save(&buffer, "PNG");
}

QString ErrorText(int error) {
  return error == 0 ? QString() : QString::fromStdString(SaveErrorText(error));
}

SaveOutcome Write(const QImage& plot, const std::vector<SweepSample>& samples, const QString& stem,
                  Collision collision) {
  QByteArray png;
  if (!Encoded(plot, &png)) return SaveOutcome{stem, ErrorText(ENOMEM)};
  // encodeName gives the local 8-bit file-name bytes that the POSIX calls take, and decodeName
  // turns the stem back.
  const PairResult result =
      WriteFilePair(QFile::encodeName(stem).toStdString(),
                    std::string_view(png.constData(), png.size()), SweepCsv(samples), collision);
  return SaveOutcome{QFile::decodeName(result.stem.c_str()), ErrorText(result.error)};
}

}  // namespace

SweepSaver::SweepSaver() {
  // One writer: the files land in the order they were asked for.
  writer_.setMaxThreadCount(1);
}

SweepSaver::~SweepSaver() {
  writer_.waitForDone();
}

void SweepSaver::Save(const QImage& plot, std::vector<SweepSample> samples, const QString& stem,
                      Collision collision, Done done) {
  // The plot, samples and stem are captured by value, so the caller may change or drop its own
  // once Save returns.
  writer_.start([this, plot, samples = std::move(samples), stem, collision,
                 done = std::move(done)] { Report(done, Write(plot, samples, stem, collision)); });
}

void SweepSaver::StartJournal(const QString& stem, std::string text, Done done) {
  writer_.start([this, stem, text = std::move(text), done = std::move(done)] {
    journal_ = std::make_unique<SweepJournal>();
    const int error = journal_->Start(QFile::encodeName(stem).toStdString(), text);
    // stem_ is set only once a create succeeded; before that, the requested stem is reported.
    const QString got =
        journal_->Stem().empty() ? stem : QFile::decodeName(journal_->Stem().c_str());
    journal_failure_reported_ = error != 0;
    journal_fd_ = journal_->File();
    Report(done, SaveOutcome{got, ErrorText(error), SaveOutcome::File::kCsvStart});
  });
}

void SweepSaver::AppendToJournal(std::string line, Done failed) {
  writer_.start([this, line = std::move(line), failed = std::move(failed)] {
    // With no journal, a good append, or a failure that was already reported, there is nothing to
    // say.
    if (!journal_ || journal_->Append(line) == 0 || journal_failure_reported_) return;
    journal_failure_reported_ = true;
    Report(failed, SaveOutcome{QFile::decodeName(journal_->Stem().c_str()),
                               ErrorText(journal_->Error()), SaveOutcome::File::kCsv});
  });
}

void SweepSaver::EndJournal(const QImage& plot, Done done) {
  writer_.start([this, plot, done = std::move(done)] {
    if (!journal_) return;
    // It is cleared before the journal closes, so SyncJournal stops using the number first.
    journal_fd_ = -1;
    const std::unique_ptr<SweepJournal> journal = std::move(journal_);
    QByteArray png;
    int error = Encoded(plot, &png) ? journal->Finish(std::string_view(png.constData(), png.size()))
                                    : ENOMEM;
    const bool csv_failed = journal->Error() != 0;
    // A CSV failure that was already reported at the start or on an append is not given as an
    // error again; the outcome still names kCsv.
    if (csv_failed && journal_failure_reported_) error = 0;
    Report(done, SaveOutcome{QFile::decodeName(journal->Stem().c_str()), ErrorText(error),
                             csv_failed ? SaveOutcome::File::kCsv : SaveOutcome::File::kPng});
  });
}

void SweepSaver::Report(Done done, SaveOutcome outcome) {
  QMetaObject::invokeMethod(
      this, [done = std::move(done), outcome = std::move(outcome)] { done(outcome); },
      Qt::QueuedConnection);
}

bool SweepSaver::WaitForAll(std::chrono::steady_clock::time_point deadline) {
  // Time already past counts as zero, and rounding up keeps a deadline less than a millisecond
  // away from becoming no wait at all.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{}));
  const bool done = writer_.waitForDone(static_cast<int>(left.count()));
  // Delivers the Done calls already queued for this object, so those of finished jobs have run by
  // the time this returns.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  return done;
}

// A file closed meanwhile, its number perhaps taken by another, is synced for nothing.
void SweepSaver::SyncJournal() {
  // The descriptor is read once, so a close on the writer thread between the check and the sync
  // cannot change which number is synced.
  if (const int fd = journal_fd_; fd >= 0) hardware::Posix().fdatasync(fd);
}
