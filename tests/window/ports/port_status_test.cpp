// The state line of a port, from what the port library said and the window's checks, on a
// clock that stands still; and the check's diagnosis in words.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CheckWords.h"
#include "PortStatus.h"

namespace {

const QTimeZone kBerlin("Europe/Berlin");

QDateTime At(int day, int hour, int minute) {
  return QDateTime(QDate(2024, 5, day), QTime(hour, minute), kBerlin);
}

// The port library as a script: lines said so far, which ports opened, what is mapped.
struct Library {
  std::vector<PortSaid> said;
  std::map<int, bool> opened;
  PortMapped mapped{.device = "/dev/ttyUSB0", .shown = "/dev/ttyUSB0"};

  void Say(const QString& what, QDateTime at) {
    said.push_back({.index = said.size(),
                    .line = "COM1 (/dev/ttyUSB0): " + what,
                    .what = what,
                    .at = at,
                    .loss = what.startsWith("lost")});
  }

  PortServices Services() {
    PortServices services;
    services.mapped = [this](int) { return mapped; };
    services.said_so_far = [this] { return static_cast<uint64_t>(said.size()); };
    services.said_since = [this](int port, uint64_t mark) {
      std::vector<PortSaid> since;
      for (const PortSaid& line : said) {
        if (port == 1 && line.index >= mark) since.push_back(line);
      }
      return since;
    };
    services.last_loss = [this](int) -> std::optional<PortSaid> {
      for (auto line = said.rbegin(); line != said.rend(); ++line) {
        if (line->loss) return *line;
      }
      return std::nullopt;
    };
    services.opened = [this](int port) -> std::optional<bool> { return opened[port]; };
    services.direct_chip = [](const QString&) -> std::optional<PortDevice> { return std::nullopt; };
    return services;
  }
};

class PortStatusTest : public testing::Test {
 protected:
  // A check of COM<port> that began when the library had said `since` lines and ends now.
  void Check(int port, uint64_t since, const std::string& diagnosis) {
    status_.CheckAsked(port);
    status_.CheckEnded(port, PortCheckResult{.since = since,
                                             .mark = library_.said.size(),
                                             .at = now_,
                                             .diagnosis = diagnosis,
                                             .opened = library_.opened[port]});
  }

  Library library_;
  PortServices services_ = library_.Services();
  QDateTime now_ = At(6, 10, 0);
  PortStatus status_{services_, [this] { return now_; }};
};

TEST_F(PortStatusTest, ATtyWhoseChipAPortDrivesDirectlyPointsToItsItem) {
  services_.direct_chip = [](const QString& device) -> std::optional<PortDevice> {
    if (device != "/dev/ttyUSB0") return std::nullopt;
    return PortDevice{.path = "ftdi:A10K7Q3D",
                      .shown = "FT232R USB UART A10K7Q3D – direkt über USB"};
  };
  EXPECT_EQ(status_.StateLines(1),
            (QStringList{"COM1: /dev/ttyUSB0, not tested yet",
                         "an FTDI chip: \"FT232R USB UART A10K7Q3D – direkt über USB\" in this "
                         "menu drives it much faster"}));
  library_.mapped = {.device = "ftdi:A10K7Q3D", .shown = "ftdi:A10K7Q3D"};
  EXPECT_EQ(status_.StateLines(1), QStringList{"COM1: ftdi:A10K7Q3D, not tested yet"});
}

TEST_F(PortStatusTest, TheLastThingSaidWithItsTimeAndTheDateWhenNotToday) {
  EXPECT_EQ(status_.StateLines(1), QStringList{"COM1: /dev/ttyUSB0, not tested yet"});

  library_.opened[1] = true;
  Check(1, 0, "");
  EXPECT_EQ(status_.StateLines(1), QStringList{"COM1: /dev/ttyUSB0, 10:00:00 interface found"});

  // The night's loss, seen in the morning.
  library_.Say("lost (Input/output error)", At(6, 23, 12));
  now_ = At(7, 8, 0);
  EXPECT_EQ(status_.StateLines(1),
            QStringList{"COM1: /dev/ttyUSB0, 06.05.2024 23:12:00 lost (Input/output error)"});

  // A later "back" does not hide the loss.
  library_.Say("back, opened again", At(7, 7, 30));
  EXPECT_EQ(status_.StateLines(1),
            (QStringList{"COM1: /dev/ttyUSB0, 07:30:00 back, opened again",
                         "last loss: 06.05.2024 23:12:00 lost (Input/output error)"}));
}

TEST_F(PortStatusTest, ACheckAfterAnOpenThatFailedShowsTheLibrarysReason) {
  const uint64_t since = library_.said.size();
  library_.Say("permission denied; add yourself to the dialout group and log in again",
               At(6, 9, 59));
  library_.opened[1] = false;
  Check(1, since, "SCL not high SDA not high ");
  EXPECT_EQ(status_.StateLines(1),
            QStringList{"COM1: /dev/ttyUSB0, 09:59:00 permission denied; add yourself to the "
                        "dialout group and log in again"});
}

TEST_F(PortStatusTest, APassedCheckKeepsWhatTheLibrarySaidDuringIt) {
  const uint64_t since = library_.said.size();
  library_.Say("about 0.8 ms per line call", At(6, 9, 59));
  library_.opened[1] = true;
  Check(1, since, "");
  EXPECT_EQ(status_.StateLines(1), (QStringList{"COM1: /dev/ttyUSB0, 10:00:00 interface found",
                                                "09:59:00 about 0.8 ms per line call"}));
}

// From the moment a check is asked for until it ends, whatever was said before or during it.
TEST_F(PortStatusTest, ACheckAskedForIsSaidUntilItEnds) {
  library_.Say("lost (Input/output error)", At(6, 9, 0));
  status_.CheckAsked(1);
  status_.CheckAsked(1);  // asked again while the first waits
  EXPECT_EQ(status_.StateLines(1), (QStringList{"COM1: /dev/ttyUSB0, checking the interface…",
                                                "last loss: 09:00:00 lost (Input/output error)"}));
  library_.opened[1] = true;
  status_.CheckEnded(1, std::nullopt);
  EXPECT_EQ(status_.StateLines(1).front(), "COM1: /dev/ttyUSB0, checking the interface…");
  status_.CheckEnded(
      1, PortCheckResult{.since = 1, .mark = 1, .at = now_, .diagnosis = "", .opened = true});
  EXPECT_EQ(status_.StateLines(1), (QStringList{"COM1: /dev/ttyUSB0, 10:00:00 interface found",
                                                "last loss: 09:00:00 lost (Input/output error)"}));
}

TEST_F(PortStatusTest, TheEnvironmentIsNamedWhenItMapsThePort) {
  library_.mapped.environment_set = true;
  EXPECT_EQ(status_.StateLines(1).last(),
            "HARDWARE_COM1 is set and names this device at every start");
  library_.mapped.chosen = true;
  EXPECT_EQ(status_.StateLines(1).last(),
            "chosen here for this run; HARDWARE_COM1 is set and wins again at the next start");
}

TEST(CheckWords, EachDiagnosisSaysWhichWiresDidNotAnswer) {
  struct Case {
    const char* diagnosis;
    const char* words;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"SCL not high SDA not high ",
       "the lines read low: nothing is connected or the interface has no power"},
      {"SCL not low  SDA not low  ",
       "the lines stay high: the wires do not follow RTS and DTR, so the interface is not on "
       "this port or does not drive the bus"},
      {"SCL not high ",
       "SCL stays low when RTS releases it (a wire held low, or DCD not connected)"},
      {"SDA not low  SCL not high ",
       "SDA stays high when DTR pulls it low; SCL stays low when RTS releases it (a wire held "
       "low, or DCD not connected)"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckInWords(c.diagnosis), c.words) << c.diagnosis;
}

}  // namespace
