#include "SweepSaver.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <cerrno>
#include <string>
#include <utility>

#include "SaveErrorText.h"
#include "SweepCsv.h"

namespace {

SaveOutcome Write(const QImage& plot, const std::vector<SweepSample>& samples, const QString& stem,
                  Collision collision) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Encoding into memory fails only when memory runs out.
  if (!plot.save(&buffer, "PNG")) {
    return SaveOutcome{stem, QString::fromStdString(SaveErrorText(ENOMEM))};
  }
  const PairResult result =
      WriteFilePair(QFile::encodeName(stem).toStdString(),
                    std::string_view(png.constData(), png.size()), SweepCsv(samples), collision);
  return SaveOutcome{
      QFile::decodeName(result.stem.c_str()),
      result.error == 0 ? QString() : QString::fromStdString(SaveErrorText(result.error))};
}

}  // namespace

SweepSaver::SweepSaver() {
  // One writer: pairs land in the order they were asked for.
  writer_.setMaxThreadCount(1);
}

SweepSaver::~SweepSaver() {
  writer_.waitForDone();
}

void SweepSaver::Save(const QImage& plot, std::vector<SweepSample> samples, const QString& stem,
                      Collision collision, Done done) {
  writer_.start(
      [this, plot, samples = std::move(samples), stem, collision, done = std::move(done)] {
        const SaveOutcome outcome = Write(plot, samples, stem, collision);
        QMetaObject::invokeMethod(
            this, [done, outcome] { done(outcome); }, Qt::QueuedConnection);
      });
}

void SweepSaver::WaitForAll() {
  writer_.waitForDone();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
