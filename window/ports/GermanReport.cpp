#include "GermanReport.h"

#include <QStringList>

#include "ErrorWords.h"
#include "KeepWords.h"
#include "PortReport.h"
#include "ReportKinds.h"

namespace {

using namespace hardware::report;
using hardware::Overloaded;

QString Ms(double us) {
  const MsFigure figure = MsFigureOf(us, ',');
  return QString(figure.under ? "unter %1 ms" : "etwa %1 ms")
      .arg(QString::fromStdString(figure.number));
}

QString Why(int error) {
  return "(" + ErrorInGerman(error) + ")";
}

QString UsbPlace(int bus, int address) {
  return QString("Bus %1, Gerät %2").arg(bus).arg(address);
}

// What to do instead of a device that cannot be used.
QString AnotherDevice(int port, Where where, const QString& chip) {
  const QString variable =
      QString("HARDWARE_COM%1=/dev/serial/by-id/... (oder =%2sim)")
          .arg(QString::number(port), chip.isEmpty() ? QString() : chip + ", oder =");
  switch (where) {
    case Where::kToolTip:
      return QString(
                 "Rechtsklick auf COM%1: das Gerät wählen, an dem das Interface hängt, oder "
                 "vor dem Start %2 setzen")
          .arg(QString::number(port), variable);
    case Where::kMenu:
      return "unten das Gerät wählen, an dem das Interface hängt, oder vor dem Start " + variable +
             " setzen";
    case Where::kMessage:
      return {};
  }
  return {};
}

QString StableName(int port, Where where) {
  const QString why =
      "einen USB-Adapter besser bei seinem festen Namen unter /dev/serial/by-id/ nennen, der "
      "beim Wiedereinstecken bleibt";
  const QString variable = QString("HARDWARE_COM%1=/dev/serial/by-id/...").arg(port);
  switch (where) {
    case Where::kToolTip:
      return why + QString(": Rechtsklick auf COM%1 und seinen Eintrag dort wählen, oder %2 setzen")
                       .arg(QString::number(port), variable);
    case Where::kMenu:
      return why + ": unten seinen Eintrag wählen, oder " + variable + " setzen";
    case Where::kMessage:
      return why;
  }
  return why;
}

QString NeverDrivenText(const NeverDriven& never) {
  return never.system_console ? "die Systemkonsole, wird nie angesteuert"
                              : "eine virtuelle Konsole oder ein Gerät für ein anderes Terminal, "
                                "wird nie angesteuert";
}

// What one of libftdi's return values means, as the chip's room tells it.
QString ProblemWords(UsbProblem problem, int code) {
  switch (problem) {
    case UsbProblem::kUnknown:
      break;
    case UsbProblem::kNoMemory:
      return "nicht genug Speicher";
    case UsbProblem::kDeviceList:
      return "die Liste der USB-Geräte ist nicht lesbar";
    case UsbProblem::kDeviceDescriptor:
      return "der Gerätedeskriptor ist nicht lesbar";
    case UsbProblem::kConfiguration:
      return "die USB-Konfiguration lässt sich nicht setzen";
    case UsbProblem::kLibusbOpen:
      return "libusb kann das Gerät nicht öffnen";
    case UsbProblem::kReset:
      return "der Chip lässt sich nicht zurücksetzen";
    case UsbProblem::kBaudrate:
      return "die Übertragungsrate lässt sich nicht setzen";
    case UsbProblem::kConfigDescriptor:
      return "der Konfigurationsdeskriptor ist nicht lesbar";
    case UsbProblem::kDetach:
      return "der Treiber des Kernels lässt sich nicht lösen";
    case UsbProblem::kReadConfiguration:
      return "die USB-Konfiguration ist nicht lesbar";
    case UsbProblem::kReadLatency:
      return "die Latenzzeit ist nicht lesbar";
    case UsbProblem::kModemLines:
      return "RTS und DTR lassen sich nicht setzen";
    case UsbProblem::kUnavailable:
      return "das USB-Gerät ist nicht verfügbar";
    case UsbProblem::kLatencyRange:
      return "die Latenz liegt nicht zwischen 1 und 255 ms";
    case UsbProblem::kLatency:
      return "die Latenzzeit lässt sich nicht setzen";
    case UsbProblem::kReadBuffer:
      return "kein Speicher für den Lesepuffer";
    case UsbProblem::kBitMode:
      return "der Bit-Bang-Modus lässt sich nicht einschalten";
    case UsbProblem::kBadBaudrate:
      return "die Übertragungsrate ist ungültig";
  }
  return QString("unerwarteter libftdi-Fehler %1").arg(code);
}

QString StepText(UsbStep step) {
  switch (step) {
    case UsbStep::kOpen:
      return "lässt sich über USB nicht öffnen";
    case UsbStep::kModemLines:
    case UsbStep::kLatencyTimer:
    case UsbStep::kChunkSize:
      return "lässt sich über USB nicht einrichten";
    case UsbStep::kBitMode:
      return "lässt sich nicht in den synchronen Bit-Bang-Modus schalten";
    case UsbStep::kStep:
      return "der Schritt des Bit-Bang-Modus lässt sich nicht setzen";
  }
  return {};
}

const char kTtyInstead[] = "stattdessen sein /dev/ttyUSB-Gerät nennen";

QString ReasonText(const OpenReason& why) {
  return std::visit(
      Overloaded{
          [](const NoSuchDevice&) -> QString { return "Gerät nicht vorhanden"; },
          [](const NoPermission&) -> QString {
            return "keine Berechtigung; den Benutzer in die Gruppe dialout aufnehmen und neu "
                   "anmelden";
          },
          [](const Busy&) -> QString {
            return "belegt, ein anderes Programm hält es; ModemManager beenden, oder was es sonst "
                   "hält";
          },
          [](const NoUart&) -> QString {
            return "hinter diesem Gerät steckt keine serielle Schnittstelle";
          },
          [](const OpenFailed& failed) { return ErrorInGerman(failed.error); },
          [](const NeverDriven& never) { return NeverDrivenText(never); },
          [](const NotExclusive& failed) {
            return "lässt sich nicht exklusiv belegen (TIOCEXCL: " + ErrorInGerman(failed.error) +
                   ")";
          },
          [](const NoModemLines&) -> QString {
            return "keine serielle Schnittstelle mit Modemleitungen";
          },
          [](const NotRaw& failed) {
            return "lässt sich nicht auf 9600 8N1 ohne Zeichenumwandlung einstellen " +
                   Why(failed.error);
          },
          [](const NoMemoryForChip&) -> QString {
            return "libftdi hat keinen Speicher für den Chip";
          },
          [](const UsbNotSearchable& failed) {
            return "USB lässt sich nicht durchsuchen (" +
                   ProblemWords(failed.problem, failed.code) + ")";
          },
          [](const NoUsbAccess& denied) {
            return "kein Zugriff auf das USB-Gerät (" + UsbPlace(denied.bus, denied.address) +
                   "); die udev-Regel von velkor installieren (das Paket legt sie unter " +
                   kUdevRule + " ab), dann den Adapter abziehen und wieder einstecken";
          },
          [](const SameSerial& twice) {
            return "zwei FTDI-Chips haben diese Seriennummer, an " +
                   UsbPlace(twice.bus, twice.address) + " und an " +
                   UsbPlace(twice.other_bus, twice.other_address) +
                   "; einen davon abziehen, oder " + kTtyInstead;
          },
          [](const NotDrivable& chip) {
            const QString id =
                " (" + QString::fromStdString(UsbId(chip.product_id, chip.bcd_device)) + ")";
            if (chip.old_ft232) {
              return "ein FT232BM oder älter" + id + ", ohne synchronen Bit-Bang-Modus; " +
                     kTtyInstead;
            }
            const QString kind = chip.chip.empty() ? QString("ein FTDI-Chip")
                                                   : "ein " + QString::fromStdString(chip.chip);
            return kind + id +
                   ", den velkor nicht direkt ansteuert: nur den FT232R und den FT231X; " +
                   kTtyInstead;
          },
          [](const UsbOpenFailed& failed) {
            return "lässt sich über USB nicht öffnen " + Why(failed.error);
          },
          [](const UsbStepFailed& failed) {
            return StepText(failed.step) + " (" + ProblemWords(failed.problem, failed.code) + ")";
          },
          [](const NoBitBangAnswer& failed) {
            return "antwortet nicht im Bit-Bang-Modus " + Why(failed.error);
          },
      },
      why);
}

QString RefusalText(const OpenReason& why, int port, Where where, const QString& chip) {
  const bool another = std::visit([](const auto& reason) { return reason.kAnotherDevice; }, why);
  const QString hint = another ? AnotherDevice(port, where, chip) : QString();
  return ReasonText(why) + (hint.isEmpty() ? "" : "; " + hint);
}

QString ChoiceText(const ChoiceReason& why) {
  return std::visit(
      Overloaded{
          [](const ControlCharacter&) -> QString {
            return "enthält ein Steuerzeichen oder einen Zeilenumbruch";
          },
          [](const BlankAtEnd&) -> QString { return "beginnt oder endet mit einem Leerzeichen"; },
          [](const ChipWithoutSerial&) -> QString {
            return "nennt keinen Chip: nach ftdi: gehört die USB-Seriennummer des Chips";
          },
          [](const NotAbsolute&) -> QString { return "kein absoluter Pfad"; },
          [](const NeverDriven& never) { return NeverDrivenText(never); },
      },
      why);
}

QString Path(const std::string& path) {
  return QString::fromStdString(path);
}

QString KeepText(const KeepProblem& why) {
  return std::visit(
      Overloaded{
          [](const NoHomeFolder&) -> QString {
            return "kein persönlicher Ordner, in dem die Zuordnung bleiben kann";
          },
          [](const FolderNotCreated& failed) {
            return Path(failed.folder) + " lässt sich nicht anlegen " + Why(failed.error);
          },
          [](const TargetNotRegular& target) {
            return Path(target.path) + " ist keine gewöhnliche Datei";
          },
          [](const TargetNotReadable& failed) {
            return Path(failed.path) + " lässt sich nicht lesen " + Why(failed.error);
          },
          [](const TemporaryNotCreated& failed) {
            return "in " + Path(failed.folder) + " lässt sich keine Datei anlegen " +
                   Why(failed.error);
          },
          [](const NotWritten& failed) {
            return Path(failed.path) + " lässt sich nicht schreiben " + Why(failed.error);
          },
          [](const NotVelkorsFile& file) {
            return Path(file.path) +
                   " ist keine Datei von velkor: keine ihrer Zeilen ist ein Kommentar oder eine "
                   "Einstellung, die velkor liest, daher bleibt sie, wie sie ist";
          },
      },
      why);
}

QString ReadCostText(const ReadCost& cost) {
  QString text = "jedes Schreiben einer Leitung dauert " + Ms(cost.write_us) + " und jedes Lesen " +
                 Ms(cost.read_us);
  if (cost.settle_us > 0) {
    text += "; seine Eingänge zeigen eine Änderung " + Ms(cost.lag_us) +
            " nach dem Ende des Schreibens, das sie bewirkt hat, und jedes Lesen wartet " +
            Ms(cost.settle_us) + " darauf";
  }
  return text + "; so dauert ein Lesen des Konverters " + Ms(cost.converter_us) +
         " (an einer eingebauten Schnittstelle: " + Ms(cost.native_us) + ")";
}

QString BatchedReadCostText(const BatchedReadCost& cost) {
  const QString step = QString::fromStdString(TwoDigitsOf(cost.step_us, ',')) + " µs";
  return "direkt im synchronen Bit-Bang-Modus betrieben, jedes Lesen als ein Block: " +
         (cost.timed ? "sein Takt wird beim Öffnen gemessen, und jeder Leitungsschritt hält seinen "
                       "Pegel einen Schritt des Chips lang, etwa " +
                           step
                     : "sein Takt ließ sich beim Öffnen nicht messen, da der Rechner langsamer war "
                       "als der Chip, und so hält jeder Leitungsschritt seinen Pegel einen Schritt "
                       "wie am schnellsten Chip lang, mindestens " +
                           step + ", und das Lesen dauert länger") +
         "; so dauert ein Lesen des Konverters " + Ms(cost.read_us) +
         " (an einer eingebauten Schnittstelle: " + Ms(cost.native_us) + ")";
}

QString NotHandedBackText(const NotHandedBack& failed) {
  const QString code = QString("libftdi-Fehler %1").arg(failed.code);
  const auto step = [&]() -> QString {
    switch (failed.step) {
      case HandBackStep::kIdleLines:
        return "seine Leitungen ließen sich nicht freigeben " + Why(failed.code);
      case HandBackStep::kModemLines:
        return "seine Modemleitungen ließen sich nicht setzen (" + code + ")";
      case HandBackStep::kUartMode:
        return "sein serieller Modus ließ sich nicht einschalten (" + code + ")";
      case HandBackStep::kClose:
        return "er ließ sich nicht schließen (" + code + ")";
    }
    return {};
  };
  return "nicht sauber zurückgegeben: " + step() +
         "; den Adapter ab- und wieder anstecken, damit sein Treiber ihn wieder hat";
}

QString LostText(const Lost& lost, int port, Where where) {
  QString text = "verloren " + Why(lost.error) +
                 "; bis das Gerät wieder da ist, werden seine Leitungen als tief gelesen, dann "
                 "wird es von selbst wieder geöffnet";
  if (lost.unstable_name) text += "; " + StableName(port, where);
  return text;
}

const char kKeepOthers[] = ", daher behalten die Anschlüsse ihre anderen Geräte";

}  // namespace

QString GermanKeepText(const hardware::report::KeepProblem& why) {
  return KeepText(why);
}

QString GermanText(const hardware::PortReport& report, int port, Where where, const QString& chip) {
  return std::visit(
      Overloaded{
          [&](const Refused& refused) { return RefusalText(refused.why, port, where, chip); },
          [&](const Lost& lost) { return LostText(lost, port, where); },
          [](const FailsAgain& again) {
            return "fällt gleich nach dem Öffnen wieder aus " + Why(again.error) +
                   QString(
                       "; es wird still weiter versucht, immer seltener, bis alle %1 s, und "
                       "gemeldet, sobald es wieder da ist")
                       .arg(again.longest_retry_s);
          },
          [](const Back&) -> QString { return "wieder da, neu geöffnet"; },
          [&](const BackBut& back) {
            return "wieder da, aber " + RefusalText(back.why, port, where, chip);
          },
          [](const LineCallFailed& failed) {
            return "ein Leitungsaufruf ist fehlgeschlagen " + Why(failed.error) +
                   "; dieser Aufruf ergibt tief";
          },
          [](const ReadCost& cost) { return ReadCostText(cost); },
          [](const BatchedReadCost& cost) { return BatchedReadCostText(cost); },
          [](const NotHandedBack& failed) { return NotHandedBackText(failed); },
          [](const SdaHeldLow&) -> QString {
            return "SDA wird von einem Gerät am Bus tief gehalten; neun Takte haben ihn nicht "
                   "freigegeben, daher scheitert die Interface-Prüfung; das Interface aus- und "
                   "wieder einschalten, oder abziehen, was den Bus hält";
          },
          [](const NotChosen& refused) { return "nicht gewählt: " + ChoiceText(refused.why); },
          [](const NotKept& unkept) {
            return "für diesen Lauf gewählt, aber nicht für den nächsten Start gespeichert: " +
                   KeepText(unkept.why);
          },
          [](const PortMapNotRegular& file) {
            return Path(file.path) + ": keine gewöhnliche Datei" + kKeepOthers;
          },
          [](const PortMapNotReadable& file) {
            return Path(file.path) + " lässt sich nicht lesen " + Why(file.error) + kKeepOthers;
          },
          [](const PortMapBadLines& file) {
            QStringList numbers;
            for (const int number : file.lines) numbers << QString::number(number);
            return Path(file.path) + (numbers.size() == 1 ? ": Zeile " : ": Zeilen ") +
                   numbers.join(", ") +
                   " nicht in der Form COM<n>=<Gerät oder sim>, übergangen; die anderen Zeilen "
                   "gelten";
          },
          [](const ConsoleListNotReadable& list) {
            return "die Liste der Systemkonsolen (" + Path(list.path) +
                   ") ist nicht lesbar, daher wird eine serielle Schnittstelle, die die Konsole "
                   "ist, nicht erkannt; darauf achten, dass weder die Wahl eines Anschlusses im "
                   "Fenster noch HARDWARE_COMn sie nennt";
          },
      },
      report.kind);
}

QString GermanLine(int port, const std::string& device, const QString& what) {
  if (port == 0) return what;
  return QString::fromStdString(hardware::PortLineText(port, device, what.toStdString()));
}
