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
// After the tick's value, or in its place when it is no measurement, the column's range.
QString ChannelLine(int channel, std::optional<Sample4> values, const ColumnRange& range) {
  QString line = QString("<span style='color:%1'>&#9632;</span> Kanal %2:")
                     .arg(QColor(ChannelColor[channel]).name())
                     .arg(channel);
  if (values) line += QString(" %1").arg(Sample4Channel(*values, channel));
  if (range.reads > 0) {
    line += QString(" (min %1, max %2)")
                .arg(Sample4Channel(range.min, channel))
                .arg(Sample4Channel(range.max, channel));
  }
  return line;
}

QString ReadsLine(uint32_t reads) {
  return reads == 1 ? QString("1 Lesung") : QString("%1 Lesungen").arg(reads);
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
  // A held column shows the value it holds, not the reads of another column's time.
  const ColumnRange range = shown->held ? ColumnRange{} : sample.range;
  if (sample.status == ReadStatus::kMeasured) {
    for (int channel = 0; channel < 4; ++channel) {
      lines << ChannelLine(channel, sample.values, range);
    }
  } else {
    lines << WhyNoMeasurement(sample);
    if (range.reads > 0) {
      for (int channel = 0; channel < 4; ++channel) {
        lines << ChannelLine(channel, std::nullopt, range);
      }
    }
  }
  if (range.reads > 0) lines << ReadsLine(range.reads);
  return "<p style='white-space:pre'>" + lines.join("<br>") + "</p>";
}
