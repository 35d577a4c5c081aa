#include "PlotToolTip.h"

#include <QColor>
#include <QStringList>
#include <QTimeZone>

#include "AddressToolTip.h"
#include "PlotColors.h"
#include "SweepColumns.h"
#include "WhenText.h"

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

// Column 0 is drawn at the sweep's second tick.
QString FirstColumnLine(const SweepRecord& record, int interval_ms, const QDateTime& now) {
  const QDateTime first = record.StartTime().addMSecs(qint64{2} * interval_ms);
  return QString("Die erste Spalte erscheint um %1, %2").arg(When(first, now), FromNow(first, now));
}

// The square carries the colour; the text keeps the tooltip's own, readable on any palette.
// Its silver ground frames it, so that black and blue show on a dark tooltip too.
QString ChannelSquare(int channel) {
  return QString("<span style='color:%1; background-color:#c0c0c0'>&#9632;</span>")
      .arg(QColor(ChannelColor[channel]).name());
}

// After the tick's value, or in its place when it is no measurement, the column's range.
QString ChannelText(int channel, std::optional<Sample4> values, const ColumnRange& range) {
  QString text = QString("Kanal %1:").arg(channel);
  if (values) text += QString(" %1").arg(Sample4Channel(*values, channel));
  if (range.reads > 0) {
    text += QString(" (min %1, max %2)")
                .arg(Sample4Channel(range.min, channel))
                .arg(Sample4Channel(range.max, channel));
  }
  return text;
}

QString ReadsText(uint32_t reads) {
  return reads == 1 ? QString("1 Lesung") : QString("%1 Lesungen").arg(reads);
}

}  // namespace

std::vector<PlotToolTipLine> PlotToolTipLines(const SweepRecord& record, int column,
                                              int interval_ms, const QDateTime& now) {
  if (column < 0 || column > kLastColumn) return {};
  if (!record.AtColumn(0)) return {{FirstColumnLine(record, interval_ms, now)}};
  const std::optional<ColumnSample> shown = record.AtColumn(column);
  if (!shown) return {};
  const SweepSample& sample = shown->sample;
  std::vector<PlotToolTipLine> lines;
  if (shown->held) {
    // A tick falls in this column from this time on.
    const QDateTime from = record.StartTime().addMSecs(qint64{column + 2} * interval_ms);
    lines.push_back({When(from, now) + " (gehalten)"});
  } else {
    const QDateTime read_start =
        QDateTime::fromMSecsSinceEpoch(sample.read_start_ms, QTimeZone(sample.utc_offset_s));
    lines.push_back({When(read_start, now)});
  }
  // A held column shows the value it holds, not the reads of another column's time.
  const ColumnRange range = shown->held ? ColumnRange{} : sample.range;
  if (sample.status == ReadStatus::kMeasured) {
    for (int channel = 0; channel < 4; ++channel) {
      lines.push_back({ChannelText(channel, sample.values, range), channel});
    }
  } else {
    lines.push_back({WhyNoMeasurement(sample)});
    if (range.reads > 0) {
      for (int channel = 0; channel < 4; ++channel) {
        lines.push_back({ChannelText(channel, std::nullopt, range), channel});
      }
    }
  }
  if (range.reads > 0) lines.push_back({ReadsText(range.reads)});
  return lines;
}

QString PlotToolTip(const SweepRecord& record, int column, int interval_ms, const QDateTime& now) {
  QStringList rich;
  for (const PlotToolTipLine& line : PlotToolTipLines(record, column, interval_ms, now)) {
    const QString text = line.text.toHtmlEscaped();
    rich << (line.channel >= 0 ? ChannelSquare(line.channel) + " " + text : text);
  }
  if (rich.isEmpty()) return {};
  return "<p style='white-space:pre'>" + rich.join("<br>") + "</p>";
}

QString PlotColumnText(const SweepRecord& record, int column, int interval_ms,
                       const QDateTime& now) {
  const std::vector<PlotToolTipLine> lines = PlotToolTipLines(record, column, interval_ms, now);
  if (lines.empty() || !record.AtColumn(0)) return {};
  QStringList plain;
  for (const PlotToolTipLine& line : lines) plain << line.text;
  plain.first() = QString("Spalte %1, %2").arg(column).arg(plain.first());
  return plain.join('\n');
}
