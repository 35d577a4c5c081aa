// The state lines of a port, from what the port library said and the window's checks, on a
// clock that stands still, in German where the user reads them; and the check's diagnosis in
// words.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CheckWords.h"
#include "PortStatus.h"
#include "ReportKinds.h"

namespace {

// All times the tests build carry this one zone, so At() values and the clock's now_ are compared
// on the same local calendar.
const QTimeZone kBerlin("Europe/Berlin");

// Builds a local time on one fixed month and year with zero seconds; only day, hour and minute
// vary. The zero seconds are why every expected line ends in ":00".
QDateTime At(int day, int hour, int minute) {
  return QDateTime(QDate(2024, 5, day), QTime(hour, minute), kBerlin);
}

// The port library as a script: lines said so far, which ports opened, what is mapped.
struct Library {
  // Every line said so far, in order. Each line's index equals its position, which is what
  // said_since compares against a mark.
  std::vector<PortSaid> said;
  // operator[] inserts false for a port never set, so an untouched port reads as not opened, both
  // here and in the fixture's Check.
  std::map<int, bool> opened;
  // Returned for every port. Tests overwrite it to change the device or to set environment_set and
  // chosen.
  PortMapped mapped{.device = "/dev/ttyUSB0", .shown = "/dev/ttyUSB0"};

  // Always speaks for port 1 on /dev/ttyUSB0. The index is taken before the push, so indices run
  // 0, 1, 2… and match the counts said_so_far hands out as marks.
  void Say(hardware::report::Kind kind, QDateTime at) {
    said.push_back({.index = said.size(),
                    .port = 1,
                    .device = "/dev/ttyUSB0",
                    .report = std::make_shared<const hardware::PortReport>(std::move(kind)),
                    .at = at});
  }

  // Each callback captures this and reads the members at call time, so later Say calls or changes
  // to opened and mapped show in the next StateLines. The Library must outlive the returned
  // services.
  PortServices Services() {
    PortServices services;
    services.mapped = [this](int) { return mapped; };
    // The count a check starts from; the fixture's Check also passes it as the check's end mark.
    services.said_so_far = [this] { return static_cast<uint64_t>(said.size()); };
    // Only port 1 ever has lines. With three lines said and mark 2, only the line with index 2
    // comes back.
    services.said_since = [this](int port, uint64_t mark) {
      std::vector<PortSaid> since;
      for (const PortSaid& line : said) {
        if (port == 1 && line.index >= mark) since.push_back(line);
      }
      return since;
    };
    // Scans newest first, so the latest loss wins; later lines of other kinds, such as Back, do
    // not hide it.
    services.last_loss = [this](int) -> std::optional<PortSaid> {
      for (auto line = said.rbegin(); line != said.rend(); ++line) {
        if (hardware::IsLoss(*line->report)) return *line;
      }
      return std::nullopt;
    };
    // The newest read-cost line, but only for the device asked about; the QString is compared as a
    // std::string.
    services.read_cost = [this](const QString& device) -> std::optional<PortSaid> {
      for (auto line = said.rbegin(); line != said.rend(); ++line) {
        if (hardware::IsReadCost(*line->report) && line->device == device.toStdString()) {
          return *line;
        }
      }
      return std::nullopt;
    };
    // Always engaged, so this fake never answers "unknown"; a port never set answers false.
    services.opened = [this](int port) -> std::optional<bool> { return opened[port]; };
    // By default no directly driven chip and no devices. Tests replace these on services_ after
    // status_ exists, and expect the change to show in the next StateLines.
    services.direct_chip = [](const QString&) -> std::optional<PortDevice> { return std::nullopt; };
    services.devices = [] { return std::vector<PortDevice>{}; };
    return services;
  }
};

// The clock is now_, which tests move; only port 1 is checked.
class PortStatusTest : public testing::Test {
 protected:
  // A check of COM<port> that began when the library had said `since` lines and ends now.
  void Check(int port, uint64_t since, const std::string& diagnosis) {
    // The ask comes before the end, as with a real check. The end's mark is the current count, its
    // time is now_, and its opened flag is the library's state for the port.
    status_.CheckAsked(port);
    status_.CheckEnded(port, PortCheckResult{.since = since,
                                             .mark = library_.said.size(),
                                             .at = now_,
                                             .diagnosis = diagnosis,
                                             .opened = library_.opened[port]});
  }

  // The declaration order is needed. library_ must exist before services_ calls
  // library_.Services(), and services_ before status_ is built from it.
  Library library_;
  PortServices services_ = library_.Services();
  QDateTime now_ = At(6, 10, 0);
  // The clock reads now_ on each call, so assigning now_ moves what status_ sees as "now" without
  // rebuilding it.
  PortStatus status_{services_, [this] { return now_; }};
};

// A loss with EIO. kLost is the German line expected for it, including the words for EIO.
const hardware::report::Lost kPulled{.error = EIO};
const QString kLost =
    "verloren (Ein-/Ausgabefehler); bis das Gerät wieder da ist, werden seine Leitungen als tief "
    "gelesen, dann wird es von selbst wieder geöffnet";

// The tooltip points to the port's menu, the menu to its item below.
TEST_F(PortStatusTest, ATtyWhoseChipAPortDrivesDirectlyPointsToItsItem) {
  // Only /dev/ttyUSB0 has a directly driven chip; any other device gets nothing.
  services_.direct_chip = [](const QString& device) -> std::optional<PortDevice> {
    if (device != "/dev/ttyUSB0") return std::nullopt;
    return PortDevice{.path = "ftdi:A10K7Q3D",
                      .shown = "FT232R USB UART A10K7Q3D – direkt über USB"};
  };
  // In the tooltip the hint sends the user to the right-click menu of COM1; in the menu it says
  // "unten" instead.
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip),
            (QStringList{"COM1: /dev/ttyUSB0, noch nicht geprüft",
                         "ein FTDI-Chip: „FT232R USB UART A10K7Q3D – direkt über USB“ im Menü "
                         "(Rechtsklick auf COM1) steuert ihn viel schneller an"}));
  EXPECT_EQ(status_.StateLines(1, Where::kMenu).last(),
            "ein FTDI-Chip: „FT232R USB UART A10K7Q3D – direkt über USB“ unten steuert ihn viel "
            "schneller an");
  // Once the port is mapped to the chip's own path, direct_chip finds nothing for that device, so
  // the hint line disappears.
  library_.mapped = {.device = "ftdi:A10K7Q3D", .shown = "ftdi:A10K7Q3D"};
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip),
            QStringList{"COM1: ftdi:A10K7Q3D, noch nicht geprüft"});
}

// What a read costs is said once a run, at the first open: the start-up's second check, which
// says nothing new, still shows it, as does the top of the menu, and it stays in sight after
// later lines; a port not open does not claim it.
TEST_F(PortStatusTest, TheCostLineOfTheDeviceStaysWhateverTheOrderOfTheChecks) {
  // Times are in microseconds. Traced into the expected text: 800 becomes 0,8 ms, 5 becomes "unter
  // 0,01 ms", 350'000 becomes 350 ms, and 4260 becomes 4,3 ms.
  const hardware::report::ReadCost cost{
      .write_us = 800, .read_us = 5, .converter_us = 350'000, .native_us = 4260};
  const QString said =
      "10:00:00 jedes Schreiben einer Leitung dauert etwa 0,8 ms und jedes Lesen unter 0,01 ms; so "
      "dauert ein Lesen des Konverters etwa 350 ms (an einer eingebauten Schnittstelle: etwa 4,3 "
      "ms)";
  library_.opened[1] = true;
  library_.Say(cost, now_);
  // Since 0, so this check spans the cost line just said.
  Check(1, 0, "");
  const QStringList first{"COM1: /dev/ttyUSB0, 10:00:00 Interface gefunden", said};
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip), first);
  // Starts at the current count, so nothing new is said during it. The cost line is still shown,
  // because read_cost looks up the device's newest one regardless of the check.
  Check(1, library_.said.size(), "");
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip), first);
  EXPECT_EQ(status_.StateLines(1, Where::kMenu), first);
  // A later Back changes only the first line; the cost line stays second.
  library_.Say(hardware::report::Back{}, now_);
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip),
            (QStringList{"COM1: /dev/ttyUSB0, 10:00:00 wieder da, neu geöffnet", said}));
  // Not opened, so only the first line remains, even though read_cost would still find the cost
  // line.
  library_.opened[1] = false;
  Check(1, library_.said.size(), "SCL not high ");
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip).size(), 1);
}

// The hint of what to name instead names a chip the menu lists.
TEST_F(PortStatusTest, TheHintNamesAChipTheMenuLists) {
  // A refusal for a missing device produces the hint. With no devices listed, the hint offers only
  // "=sim".
  library_.Say(hardware::report::Refused{hardware::report::NoSuchDevice{}}, now_);
  const QString hint = "HARDWARE_COM1=/dev/serial/by-id/... (oder =sim)";
  EXPECT_TRUE(status_.StateLines(1, Where::kMenu).join(" ").contains(hint));
  // Of the two devices listed, only the ftdi: path is expected in the hint, ahead of "=sim", in
  // both places.
  services_.devices = [] {
    return std::vector<PortDevice>{{.path = "/dev/ttyS4", .shown = "/dev/ttyS4"},
                                   {.path = "ftdi:A10K7Q3D", .shown = "FT232R USB UART A10K7Q3D"}};
  };
  for (const Where where : {Where::kMenu, Where::kToolTip}) {
    EXPECT_TRUE(status_.StateLines(1, where).join(" ").contains(
        "HARDWARE_COM1=/dev/serial/by-id/... (oder =ftdi:A10K7Q3D, oder =sim)"))
        << status_.StateLines(1, where).join(" ").toStdString();
  }
}

TEST_F(PortStatusTest, TheLastThingSaidWithItsTimeAndTheDateWhenNotToday) {
  // No check and nothing said yet.
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip),
            QStringList{"COM1: /dev/ttyUSB0, noch nicht geprüft"});

  library_.opened[1] = true;
  Check(1, 0, "");
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip),
            QStringList{"COM1: /dev/ttyUSB0, 10:00:00 Interface gefunden"});

  // The night's loss, seen in the morning.
  library_.Say(kPulled, At(6, 23, 12));
  now_ = At(7, 8, 0);
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip),
            QStringList{"COM1: /dev/ttyUSB0, 06.05.2024 23:12:00 " + kLost});

  // A later "back" does not hide the loss.
  library_.Say(hardware::report::Back{}, At(7, 7, 30));
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip),
            (QStringList{"COM1: /dev/ttyUSB0, 07:30:00 wieder da, neu geöffnet",
                         "zuletzt verloren: 06.05.2024 23:12:00 " + kLost}));
}

// What to do is said where the user is: in the tooltip the right-click, in the menu the items.
TEST_F(PortStatusTest, ACheckAfterAnOpenThatFailedShowsTheLibrarysReason) {
  // The refusal is shown with its own time (09:59), not the check's 10:00. The check's diagnosis
  // text appears in neither list.
  const uint64_t since = library_.said.size();
  library_.Say(hardware::report::Refused{hardware::report::NoSuchDevice{}}, At(6, 9, 59));
  library_.opened[1] = false;
  Check(1, since, "SCL not high SDA not high ");
  const QString variable = "HARDWARE_COM1=/dev/serial/by-id/... (oder =sim) setzen";
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip),
            QStringList{"COM1: /dev/ttyUSB0, 09:59:00 Gerät nicht vorhanden; Rechtsklick auf "
                        "COM1: das Gerät wählen, an dem das Interface hängt, oder vor dem Start " +
                        variable});
  EXPECT_EQ(status_.StateLines(1, Where::kMenu),
            QStringList{"COM1: /dev/ttyUSB0, 09:59:00 Gerät nicht vorhanden; unten das Gerät "
                        "wählen, an dem das Interface hängt, oder vor dem Start " +
                        variable});
}

// The cost line said during the check keeps its own 09:59 time beneath the check's 10:00 result.
TEST_F(PortStatusTest, APassedCheckKeepsWhatTheLibrarySaidDuringIt) {
  const uint64_t since = library_.said.size();
  library_.Say(
      hardware::report::ReadCost{
          .write_us = 800, .read_us = 5, .converter_us = 350'000, .native_us = 4260},
      At(6, 9, 59));
  library_.opened[1] = true;
  Check(1, since, "");
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip),
            (QStringList{"COM1: /dev/ttyUSB0, 10:00:00 Interface gefunden",
                         "09:59:00 jedes Schreiben einer Leitung dauert etwa 0,8 ms und jedes "
                         "Lesen unter 0,01 ms; so dauert ein Lesen des Konverters etwa 350 ms "
                         "(an einer eingebauten Schnittstelle: etwa 4,3 ms)"}));
}

// From the moment a check is asked for until it ends, whatever was said before or during it.
TEST_F(PortStatusTest, ACheckAskedForIsSaidUntilItEnds) {
  library_.Say(kPulled, At(6, 9, 0));
  status_.CheckAsked(1);
  // Two asks are pending. The first end, with no result, leaves "wird geprüft…" showing; only the
  // second end, with a result, replaces it.
  status_.CheckAsked(1);  // asked again while the first waits
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip),
            (QStringList{"COM1: /dev/ttyUSB0, Interface wird geprüft…",
                         "zuletzt verloren: 09:00:00 " + kLost}));
  library_.opened[1] = true;
  status_.CheckEnded(1, std::nullopt);
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip).front(),
            "COM1: /dev/ttyUSB0, Interface wird geprüft…");
  // Since and mark are both 1, so the loss at index 0 predates this check. It is still shown as
  // the last loss.
  status_.CheckEnded(
      1, PortCheckResult{.since = 1, .mark = 1, .at = now_, .diagnosis = "", .opened = true});
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip),
            (QStringList{"COM1: /dev/ttyUSB0, 10:00:00 Interface gefunden",
                         "zuletzt verloren: 09:00:00 " + kLost}));
}

TEST_F(PortStatusTest, TheEnvironmentIsNamedWhenItMapsThePort) {
  // When only environment_set is true, the last line says the variable names this device at every
  // start.
  library_.mapped.environment_set = true;
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip).last(),
            "HARDWARE_COM1 ist gesetzt und nennt dieses Gerät bei jedem Start");
  // When the port was also chosen in this run, the wording changes to say the variable applies
  // again at the next start.
  library_.mapped.chosen = true;
  EXPECT_EQ(status_.StateLines(1, Where::kToolTip).last(),
            "für diesen Lauf hier gewählt; HARDWARE_COM1 ist gesetzt und gilt beim nächsten Start "
            "wieder");
}

TEST(CheckWords, EachDiagnosisSaysWhichWiresDidNotAnswer) {
  struct Case {
    const char* diagnosis;
    const char* words;
  };
  // Each wire's fault is a fixed-width field, with "not low" padded by two spaces. The words
  // follow the diagnosis order, and the cases where both wires read high or both read low collapse
  // into one sentence.
  const std::vector<Case> cases = {
      {"", ""},
      {"SCL not high SDA not high ",
       "beide Leitungen bleiben tief: nichts ist angeschlossen, oder das Interface hat keinen "
       "Strom"},
      {"SCL not low  SDA not low  ",
       "beide Leitungen bleiben hoch: die Drähte folgen RTS und DTR nicht, das Interface ist also "
       "nicht an diesem Anschluss oder treibt den Bus nicht"},
      {"SCL not high ",
       "SCL bleibt tief, wenn RTS ihn freigibt (ein Draht wird tief gehalten, oder DCD ist nicht "
       "angeschlossen)"},
      {"SDA not low  SCL not high ",
       "SDA bleibt hoch, wenn DTR ihn herunterzieht; SCL bleibt tief, wenn RTS ihn freigibt (ein "
       "Draht wird tief gehalten, oder DCD ist nicht angeschlossen)"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckInWords(c.diagnosis), c.words) << c.diagnosis;
}

}  // namespace
