#include "PortStatus.h"

#include <QTimeZone>
#include <algorithm>
#include <utility>
#include <vector>

#include "CheckWords.h"
#include "ReportKinds.h"

namespace {

const char kWhatToDo[] = "Rechtsklick auf COM1 oder COM2: Schnittstelle wählen.";

QString Trimmed(const std::string& diagnosis) {
  return QString::fromStdString(diagnosis).trimmed();
}

}  // namespace

PortStatus::PortStatus(const PortServices& ports, std::function<QDateTime()> now)
    : ports_(ports), now_(std::move(now)) {}

void PortStatus::CheckAsked(int port) {
  ++checking_[port];
}

void PortStatus::CheckEnded(int port, const std::optional<PortCheckResult>& result) {
  if (checking_[port] > 0) --checking_[port];
  if (result) checks_[port] = *result;
}

QString PortStatus::When(const QDateTime& at) const {
  const QDateTime local = at.toTimeZone(now_().timeZone());
  return local.date() == now_().date() ? local.toString("hh:mm:ss")
                                       : local.toString("dd.MM.yyyy hh:mm:ss");
}

QString PortStatus::CheckText(const Check& check) const {
  if (check.diagnosis.empty()) return "Interface gefunden";
  if (!check.opened) return "nicht geöffnet, daher ist die Interface-Prüfung gescheitert";
  return QString("die Interface-Prüfung ist gescheitert: %1 (%2)")
      .arg(QString::fromStdString(CheckInWords(check.diagnosis)), Trimmed(check.diagnosis));
}

QStringList PortStatus::StateLines(int port, Where where) const {
  const PortMapped mapped = ports_.mapped(port);
  const std::vector<PortSaid> said = ports_.said_since(port, 0);
  const auto found = checks_.find(port);
  const Check* check = found == checks_.end() ? nullptr : &found->second;
  // A chip listed in the menu is named beside the link that the hint names.
  QString chip;
  if (where != Where::kMessage) {
    for (const PortDevice& device : ports_.devices()) {
      if (device.usable && device.path.startsWith("ftdi:")) {
        chip = device.path;
        break;
      }
    }
  }
  const auto text = [&](const PortSaid& line) {
    return GermanText(*line.report, port, where, chip);
  };

  // A port that did not open has its reason in the library's line; the failed check only
  // follows from it.
  const bool check_is_last = check != nullptr && (said.empty() || said.back().index < check->mark);
  const bool reason_said = check != nullptr && !check->opened && !said.empty();
  QStringList lines;
  std::optional<uint64_t> shown_index;
  const auto asked = checking_.find(port);
  const bool checking = asked != checking_.end() && asked->second > 0;
  if (checking) {
    lines << "Interface wird geprüft…";
  } else if (check_is_last && !reason_said) {
    lines << When(check->at) + " " + CheckText(*check);
    // What the library said while the port was opened for the check, such as its figures.
    for (const PortSaid& line : said) {
      if (line.index >= check->since) lines << When(line.at) + " " + text(line);
    }
  } else if (!said.empty()) {
    lines << When(said.back().at) + " " + text(said.back());
    shown_index = said.back().index;
  } else {
    lines << "noch nicht geprüft";
  }
  lines.front() = QString("COM%1: %2, %3").arg(port).arg(mapped.shown, lines.front());
  // What a read costs on the device the port reads through, said once a run, maybe at a check
  // before the last one or by another port.
  const bool cost_shown = std::ranges::any_of(said, [&](const PortSaid& line) {
    return hardware::IsReadCost(*line.report) &&
           ((check_is_last && line.index >= check->since) || shown_index == line.index);
  });
  if (const std::optional<PortSaid> cost = ports_.read_cost(mapped.device);
      cost && !cost_shown && !checking && ports_.opened(port).value_or(false)) {
    lines << When(cost->at) + " " + text(*cost);
  }

  const std::optional<PortSaid> loss = ports_.last_loss(port);
  if (loss && shown_index != loss->index) {
    lines << "zuletzt verloren: " + When(loss->at) + " " + text(*loss);
  }
  if (const std::optional<PortDevice> chip = ports_.direct_chip(mapped.device)) {
    const QString item = "„" + chip->shown + "“";
    lines << (where == Where::kMenu
                  ? "ein FTDI-Chip: " + item + " unten steuert ihn viel schneller an"
                  : QString("ein FTDI-Chip: %1 im Menü (Rechtsklick auf COM%2) steuert ihn viel "
                            "schneller an")
                        .arg(item, QString::number(port)));
  }
  const QString variable = QString("HARDWARE_COM%1").arg(port);
  if (mapped.chosen && mapped.environment_set) {
    lines << "für diesen Lauf hier gewählt; " + variable +
                 " ist gesetzt und gilt beim nächsten Start wieder";
  } else if (mapped.environment_set) {
    lines << variable + " ist gesetzt und nennt dieses Gerät bei jedem Start";
  }
  return lines;
}

QString PortStatus::SearchReasons(uint64_t since, uint64_t until) const {
  QStringList lines;
  const auto said_before_end = [&](int port, uint64_t from) {
    for (const PortSaid& said : ports_.said_since(port, from)) {
      if (said.index >= until) continue;
      lines << GermanLine(port, said.device, GermanText(*said.report, port, Where::kMessage));
    }
  };
  // Lines about no one port, such as the port map file's, come once a run, whenever the
  // window or the bus first met the problem.
  said_before_end(0, 0);
  for (const int port : {1, 2}) {
    said_before_end(port, since);
    const auto check = checks_.find(port);
    if (check == checks_.end() || check->second.mark != until || !check->second.opened ||
        check->second.diagnosis.empty()) {
      continue;
    }
    lines << GermanLine(port, ports_.mapped(port).device.toStdString(),
                        "geöffnet, aber " + CheckText(check->second));
  }
  if (!lines.isEmpty()) lines << "";
  lines << kWhatToDo;
  return lines.join('\n');
}
