#include "PlotToolTip.h"

#include <QColor>
#include <QStringList>
#include <QTimeZone>

#include "AddressToolTip.h"
#include "PlotColors.h"

namespace {

QString When(const QDateTime& at, const QDateTime& now) {
  const QDateTime today = now.toTimeZone(at.timeZone());
  return at.date() == today.date() ? at.toString("hh:mm:ss") : at.toString("dd.MM.yyyy hh:mm:ss");
}

// A converter that does not answer is named by the address it was asked at.
QString WhyNoMeasurement(const SweepSample& sample) {
  if (sample.status == ReadStatus::kNoAnswer) {
    return "keine Messung: der Konverter antwortet nicht (Adresse " + AddressInHex(sample.address) +
           ")";
  }
  return "keine Messung: keine Verbindung zum Gerät";
}

// The square carries the colour; the text keeps the tooltip's own, readable on any palette.
QString ChannelLine(int channel, Sample4 values) {
  return QString("<span style='color:%1'>&#9632;</span> Kanal %2: %3")
      .arg(QColor(ChannelColor[channel]).name())
      .arg(channel)
      .arg(Sample4Channel(values, channel));
}

}  // namespace

QString PlotToolTip(const SweepRecord& record, int column, int interval_ms, const QDateTime& now) {
  const std::optional<ColumnSample> shown = record.AtColumn(column);
  if (!shown) return {};
  const SweepSample& sample = shown->sample;
  QStringList lines;
  if (shown->held) {
    // A tick falls in this column from this time on.
    const QDateTime from = record.StartTime().addMSecs(qint64{column + 2} * interval_ms);
    lines << When(from, now) + " (gehalten)";
  } else {
    const QDateTime read_start =
        QDateTime::fromMSecsSinceEpoch(sample.read_start_ms, QTimeZone(sample.utc_offset_s));
    lines << When(read_start, now);
  }
  if (sample.status == ReadStatus::kMeasured) {
    for (int channel = 0; channel < 4; ++channel) lines << ChannelLine(channel, sample.values);
  } else {
    lines << WhyNoMeasurement(sample);
  }
  return "<p style='white-space:pre'>" + lines.join("<br>") + "</p>";
}
