/*
 * Builds the table of port report cases the window tests share, and a check that finds English
 * words left in a German text. Each case pairs a report value with the English text it must yield
 * and with the German tooltip, menu and message texts. MakeCases runs once, on the first call to
 * ReportCases, through a function-local static. The English vocabulary for EnglishWordsIn is
 * likewise gathered once, from every case's English text plus a list of window phrases. Another,
 * Refusal and Plain differ only in which fields they fill and whether the advice to choose another
 * device is appended. Words is the single tokenizer both languages pass through.
 */
#include "ReportCases.h"

#include <QRegularExpression>
#include <QSet>
#include <cerrno>

#include "EnglishReport.h"

namespace windowtest {

namespace {

using namespace hardware::report;

// kFolder is the directory part of kConfig. The port-map and saving cases pass them into reports
// and expect them unchanged in both languages, so neither text may translate, quote or shorten a
// path.
const char kConfig[] = "/home/u/.config/velkor/ports.conf";
const char kFolder[] = "/home/u/.config/velkor";

// This is the German tail of the advice, ending in "setzen". Another puts it after the tooltip
// advice and after the menu advice, but not in the message.
const QString kAnywhere = "HARDWARE_COM1=/dev/serial/by-id/... (oder =sim) setzen";
// It begins with "; " because it is appended straight after the reason's English text, as in "no
// such device; right-click COM1 ...". Another and the BackBut NoSuchDevice case use it.
const std::string kUseAnother =
    "; right-click COM1 in the window and choose the device the interface is on, or set "
    "HARDWARE_COM1=/dev/serial/by-id/... (or =sim) before the start";

// An open refused for `why`, followed by what to do instead, in each place.
ReportCase Another(OpenReason why, const std::string& english, const QString& german) {
  // The report wraps the reason in Refused. The German texts differ by place: the tooltip points
  // to right-clicking COM1, the menu to the entries below it, and the message carries the reason
  // alone, without advice.
  return ReportCase{
      .report = {Refused{std::move(why)}},
      .english = english + kUseAnother,
      .tooltip = german +
                 "; Rechtsklick auf COM1: das Gerät wählen, an dem das Interface hängt, oder vor "
                 "dem Start " +
                 kAnywhere,
      .menu = german + "; unten das Gerät wählen, an dem das Interface hängt, oder vor dem Start " +
              kAnywhere,
      .message = german};
}

// Only report, english and tooltip are filled. Menu and message stay default-constructed for the
// cases built this way.
ReportCase Plain(Kind kind, const std::string& english, const QString& german) {
  // BackBut goes through here when its inner reason is Busy, but for NoSuchDevice it is written
  // out in full below, with the same advice texts as Another. In these cases the inner reason
  // therefore decides whether the advice follows.
  return ReportCase{.report = {std::move(kind)}, .english = english, .tooltip = german};
}

// This is a refusal without the appended choose-another-device advice; any remedy sits in the
// reason's own text. The NotDrivable cases show how fields render: the older-chip flag selects the
// wording without a synchronous bit-bang mode, and a chip name, when given, replaces the generic
// wording. product_id prints as four hex digits, and bcd_device as 0x plus four hex digits.
ReportCase Refusal(OpenReason why, const std::string& english, const QString& german) {
  return Plain(Refused{std::move(why)}, english, german);
}

// Each constructor call below sets one variant of the report, and the expected strings show how
// its fields render. For line reads, write_us 800 reads as 0.8 ms and 812 as 0.81 ms, read_us 5 as
// under 0.01 ms, converter_us 350,000 as 350 ms and native_us 4260 as 4.3 ms, with a decimal comma
// in German. lag_us and settle_us of 0 leave out the clause on the input lines, while 1500 and
// 2400 add it as 1.5 and 2.4 ms. For batched reads, a timed step_us of 12.4 shows as about 12 us
// and read_us 5650 as 5.7 ms. An untimed step_us of 650 becomes "at least 650 us", and read_us 650
// becomes 0.65 ms.
std::vector<ReportCase> MakeCases() {
  // These are the prefixes for the NotKept cases. German does not keep the English word order: the
  // path comes before the verb, as in kFolder followed by "lässt sich nicht anlegen", so the
  // expectations cannot be built by swapping fixed pieces.
  const std::string not_kept = "chosen for this run, but not kept for the next start: ";
  const QString nicht_gespeichert =
      "für diesen Lauf gewählt, aber nicht für den nächsten Start gespeichert: ";
  // This is appended to both Lost cases' English text, and verloren is its German counterpart. It
  // starts with "; " to follow the error in parentheses.
  const std::string lost =
      "; its lines read low until the device is back, then it is opened again by itself";
  const QString verloren =
      "; bis das Gerät wieder da ist, werden seine Leitungen als tief gelesen, dann wird es von "
      "selbst wieder geöffnet";
  // This fragment is German only. The English stable-name advice is written out in the EPROTO
  // case, where unstable_name is true. In tooltip and menu it joins the place-specific instruction
  // with a colon; in the message it stands alone. The EIO Lost case, with unstable_name false,
  // gets no stable-name advice in either language.
  const QString stable =
      "; einen USB-Adapter besser bei seinem festen Namen unter /dev/serial/by-id/ nennen, der "
      "beim Wiedereinstecken bleibt";
  return {
      Another(NoSuchDevice{}, "no such device", "Gerät nicht vorhanden"),
      Refusal(NoPermission{},
              "permission denied; add yourself to the dialout group and log in again",
              "keine Berechtigung; den Benutzer in die Gruppe dialout aufnehmen und neu anmelden"),
      Refusal(Busy{}, "busy, another program holds it; stop ModemManager or whatever holds it",
              "belegt, ein anderes Programm hält es; ModemManager beenden, oder was es sonst hält"),
      Another(NoUart{}, "no serial port hardware behind this device",
              "hinter diesem Gerät steckt keine serielle Schnittstelle"),
      Another(OpenFailed{.error = ELOOP}, "Too many levels of symbolic links",
              "zu viele verkettete Verknüpfungen"),
      Another(OpenFailed{.error = EHOSTDOWN}, "Host is down", "Unerwarteter Fehler EHOSTDOWN"),
      Another(NeverDriven{.system_console = true}, "the system console, never driven",
              "die Systemkonsole, wird nie angesteuert"),
      Another(
          NeverDriven{.system_console = false},
          "a virtual console or a node for another terminal, never driven",
          "eine virtuelle Konsole oder ein Gerät für ein anderes Terminal, wird nie angesteuert"),
      Another(NotExclusive{.error = ENOTTY},
              "cannot be made exclusive (TIOCEXCL: Inappropriate ioctl for device)",
              "lässt sich nicht exklusiv belegen (TIOCEXCL: für dieses Gerät ungeeignete Anfrage)"),
      Another(NoModemLines{}, "not a serial port with modem lines",
              "keine serielle Schnittstelle mit Modemleitungen"),
      Another(NotRaw{.error = EIO}, "cannot be set to raw 9600 8N1 (Input/output error)",
              "lässt sich nicht auf 9600 8N1 ohne Zeichenumwandlung einstellen "
              "(Ein-/Ausgabefehler)"),
      Refusal(NoMemoryForChip{}, "libftdi has no memory for the chip",
              "libftdi hat keinen Speicher für den Chip"),
      Another(UsbNotSearchable{.code = -5,
                               .problem = UsbProblem::kDeviceList,
                               .words = "libusb_get_device_list() failed"},
              "USB cannot be searched (libusb_get_device_list() failed)",
              "USB lässt sich nicht durchsuchen (die Liste der USB-Geräte ist nicht lesbar)"),
      Refusal(NoUsbAccess{.bus = 1, .address = 7},
              "no access to the USB device (bus 1, device 7); install velkor's udev rule (the "
              "package puts it in /usr/lib/udev/rules.d/60-velkor-ftdi.rules), then unplug the "
              "adapter and plug it in again",
              "kein Zugriff auf das USB-Gerät (Bus 1, Gerät 7); die udev-Regel von velkor "
              "installieren (das Paket legt sie unter /usr/lib/udev/rules.d/60-velkor-ftdi.rules "
              "ab), dann den Adapter abziehen und wieder einstecken"),
      Refusal(SameSerial{.bus = 1, .address = 7, .other_bus = 2, .other_address = 3},
              "two FTDI chips have this serial number, at bus 1, device 7 and at bus 2, device 3; "
              "unplug one of them, or name its tty instead",
              "zwei FTDI-Chips haben diese Seriennummer, an Bus 1, Gerät 7 und an Bus 2, Gerät 3; "
              "einen davon abziehen, oder stattdessen sein /dev/ttyUSB-Gerät nennen"),
      Refusal(
          NotDrivable{.product_id = 0x6001, .bcd_device = 0x0400, .old_ft232 = true, .chip = ""},
          "an FT232BM or older (0403:6001, bcdDevice 0x0400), which has no synchronous "
          "bit-bang mode; name its tty instead",
          "ein FT232BM oder älter (0403:6001, bcdDevice 0x0400), ohne synchronen "
          "Bit-Bang-Modus; stattdessen sein /dev/ttyUSB-Gerät nennen"),
      Refusal(
          NotDrivable{
              .product_id = 0x6010, .bcd_device = 0x0700, .old_ft232 = false, .chip = "FT2232"},
          "an FT2232 (0403:6010, bcdDevice 0x0700), which velkor does not drive directly: "
          "only the FT232R and the FT231X; name its tty instead",
          "ein FT2232 (0403:6010, bcdDevice 0x0700), den velkor nicht direkt ansteuert: nur "
          "den FT232R und den FT231X; stattdessen sein /dev/ttyUSB-Gerät nennen"),
      Refusal(
          NotDrivable{.product_id = 0x6015, .bcd_device = 0x0900, .old_ft232 = false, .chip = ""},
          "an FTDI chip (0403:6015, bcdDevice 0x0900), which velkor does not drive directly: "
          "only the FT232R and the FT231X; name its tty instead",
          "ein FTDI-Chip (0403:6015, bcdDevice 0x0900), den velkor nicht direkt ansteuert: "
          "nur den FT232R und den FT231X; stattdessen sein /dev/ttyUSB-Gerät nennen"),
      Another(UsbOpenFailed{.error = EIO}, "cannot be opened over USB (Input/output error)",
              "lässt sich über USB nicht öffnen (Ein-/Ausgabefehler)"),
      Another(UsbStepFailed{.step = UsbStep::kOpen,
                            .code = -4,
                            .problem = UsbProblem::kLibusbOpen,
                            .words = "libusb_open() failed"},
              "cannot be opened over USB (libusb_open() failed)",
              "lässt sich über USB nicht öffnen (libusb kann das Gerät nicht öffnen)"),
      Another(
          UsbStepFailed{
              .step = UsbStep::kOpen, .code = -99, .problem = UsbProblem::kUnknown, .words = "?"},
          "cannot be opened over USB (?)",
          "lässt sich über USB nicht öffnen (unerwarteter libftdi-Fehler -99)"),
      Another(UsbStepFailed{.step = UsbStep::kModemLines,
                            .code = -2,
                            .problem = UsbProblem::kUnavailable,
                            .words = "USB device unavailable"},
              "cannot be set up over USB (USB device unavailable)",
              "lässt sich über USB nicht einrichten (das USB-Gerät ist nicht verfügbar)"),
      Another(UsbStepFailed{.step = UsbStep::kLatencyTimer,
                            .code = -2,
                            .problem = UsbProblem::kLatency,
                            .words = "unable to set latency timer"},
              "cannot be set up over USB (unable to set latency timer)",
              "lässt sich über USB nicht einrichten (die Latenzzeit lässt sich nicht setzen)"),
      Another(UsbStepFailed{.step = UsbStep::kChunkSize,
                            .code = -1,
                            .problem = UsbProblem::kReadBuffer,
                            .words = "out of memory for readbuffer"},
              "cannot be set up over USB (out of memory for readbuffer)",
              "lässt sich über USB nicht einrichten (kein Speicher für den Lesepuffer)"),
      Another(UsbStepFailed{.step = UsbStep::kBitMode,
                            .code = -1,
                            .problem = UsbProblem::kBitMode,
                            .words = "unable to configure bitbang mode. Perhaps not a BM/2232C "
                                     "type chip?"},
              "cannot be put in synchronous bit-bang mode (unable to configure bitbang mode. "
              "Perhaps not a BM/2232C type chip?)",
              "lässt sich nicht in den synchronen Bit-Bang-Modus schalten (der Bit-Bang-Modus "
              "lässt sich nicht einschalten)"),
      Another(
          UsbStepFailed{.step = UsbStep::kStep,
                        .code = -2,
                        .problem = UsbProblem::kBaudrate,
                        .words = "Setting new baudrate failed"},
          "cannot set the bit-bang step (Setting new baudrate failed)",
          "der Schritt des Bit-Bang-Modus lässt sich nicht setzen (die Übertragungsrate lässt sich "
          "nicht setzen)"),
      Another(NoBitBangAnswer{.error = ETIMEDOUT},
              "does not answer in bit-bang mode (Connection timed out)",
              "antwortet nicht im Bit-Bang-Modus (Zeitüberschreitung)"),
      Plain(Lost{.error = EIO, .unstable_name = false}, "lost (Input/output error)" + lost,
            "verloren (Ein-/Ausgabefehler)" + verloren),
      ReportCase{
          .report = {Lost{.error = EPROTO, .unstable_name = true}},
          .english = "lost (Protocol error)" + lost +
                     "; name a USB adapter by its stable link, which keeps its name when it is "
                     "plugged in again: right-click COM1 and choose its /dev/serial/by-id/ entry, "
                     "or set HARDWARE_COM1=/dev/serial/by-id/...",
          .tooltip = "verloren (Protokollfehler)" + verloren + stable +
                     ": Rechtsklick auf COM1 und seinen Eintrag dort wählen, oder "
                     "HARDWARE_COM1=/dev/serial/by-id/... setzen",
          .menu = "verloren (Protokollfehler)" + verloren + stable +
                  ": unten seinen Eintrag wählen, oder HARDWARE_COM1=/dev/serial/by-id/... setzen",
          .message = "verloren (Protokollfehler)" + verloren + stable},
      Plain(FailsAgain{.error = ETIMEDOUT, .longest_retry_s = 4},
            "fails again right after it is opened (Connection timed out); it is tried again "
            "quietly, less and less often, up to every 4 s, and said when it is back",
            "fällt gleich nach dem Öffnen wieder aus (Zeitüberschreitung); es wird still weiter "
            "versucht, immer seltener, bis alle 4 s, und gemeldet, sobald es wieder da ist"),
      Plain(Back{}, "back, opened again", "wieder da, neu geöffnet"),
      Plain(BackBut{Busy{}},
            "back, but busy, another program holds it; stop ModemManager or whatever holds it",
            "wieder da, aber belegt, ein anderes Programm hält es; ModemManager beenden, oder was "
            "es sonst hält"),
      ReportCase{.report = {BackBut{NoSuchDevice{}}},
                 .english = "back, but no such device" + kUseAnother,
                 .tooltip = "wieder da, aber Gerät nicht vorhanden; Rechtsklick auf COM1: das "
                            "Gerät wählen, an dem das Interface hängt, oder vor dem Start " +
                            kAnywhere,
                 .menu = "wieder da, aber Gerät nicht vorhanden; unten das Gerät wählen, an dem "
                         "das Interface hängt, oder vor dem Start " +
                         kAnywhere,
                 .message = "wieder da, aber Gerät nicht vorhanden"},
      Plain(LineCallFailed{.error = EINVAL},
            "a line call failed (Invalid argument); that call reads low",
            "ein Leitungsaufruf ist fehlgeschlagen (ungültiger Wert); dieser Aufruf ergibt tief"),
      Plain(ReadCost{.write_us = 800,
                     .read_us = 5,
                     .lag_us = 0,
                     .settle_us = 0,
                     .converter_us = 350'000,
                     .native_us = 4260},
            "each line write takes about 0.8 ms and each read under 0.01 ms; so one converter "
            "read takes about 350 ms (a native port: about 4.3 ms)",
            "jedes Schreiben einer Leitung dauert etwa 0,8 ms und jedes Lesen unter 0,01 ms; so "
            "dauert ein Lesen des Konverters etwa 350 ms (an einer eingebauten Schnittstelle: "
            "etwa 4,3 ms)"),
      Plain(BatchedReadCost{.step_us = 12.4, .timed = true, .read_us = 5650, .native_us = 4260},
            "driven directly in synchronous bit-bang mode, each read as one batch: its clock is "
            "timed at the open, and each primitive holds its level for one step of the chip, "
            "about 12 us; so one converter read takes about 5.7 ms (a native port: about 4.3 ms)",
            "direkt im synchronen Bit-Bang-Modus betrieben, jedes Lesen als ein Block: sein Takt "
            "wird beim Öffnen gemessen, und jeder Leitungsschritt hält seinen Pegel einen Schritt "
            "des Chips lang, etwa 12 µs; so dauert ein Lesen des Konverters etwa 5,7 ms (an einer "
            "eingebauten Schnittstelle: etwa 4,3 ms)"),
      // No figure with an exponent, above 100 or below 1.
      Plain(BatchedReadCost{.step_us = 650, .timed = false, .read_us = 650, .native_us = 4260},
            "driven directly in synchronous bit-bang mode, each read as one batch: its clock could "
            "not be timed at the open, the host being slower than the chip, so each primitive "
            "holds its level for one step as on the fastest chip there is, at least 650 us, and "
            "the read is slower; so one converter read takes about 0.65 ms (a native port: about "
            "4.3 ms)",
            "direkt im synchronen Bit-Bang-Modus betrieben, jedes Lesen als ein Block: sein Takt "
            "ließ sich beim Öffnen nicht messen, da der Rechner langsamer war als der Chip, und so "
            "hält jeder Leitungsschritt seinen Pegel einen Schritt wie am schnellsten Chip lang, "
            "mindestens 650 µs, und das Lesen dauert länger; so dauert ein Lesen des Konverters "
            "etwa 0,65 ms (an einer eingebauten Schnittstelle: etwa 4,3 ms)"),
      Plain(ReadCost{.write_us = 812,
                     .read_us = 3,
                     .lag_us = 1500,
                     .settle_us = 2400,
                     .converter_us = 413'000,
                     .native_us = 4260},
            "each line write takes about 0.81 ms and each read under 0.01 ms; its input lines "
            "show a change about 1.5 ms after the write that made it has ended, and each read "
            "waits about 2.4 ms for them; so one converter read takes about 413 ms (a native "
            "port: about 4.3 ms)",
            "jedes Schreiben einer Leitung dauert etwa 0,81 ms und jedes Lesen unter 0,01 ms; "
            "seine Eingänge zeigen eine Änderung etwa 1,5 ms nach dem Ende des Schreibens, das "
            "sie bewirkt hat, und jedes Lesen wartet etwa 2,4 ms darauf; so dauert ein Lesen des "
            "Konverters etwa 413 ms (an einer eingebauten Schnittstelle: etwa 4,3 ms)"),
      Plain(SdaHeldLow{},
            "SDA is held low by a device on the bus; nine clocks did not free it, so the "
            "interface check fails; switch the interface's power off and on, or unplug what "
            "holds the bus",
            "SDA wird von einem Gerät am Bus tief gehalten; neun Takte haben ihn nicht "
            "freigegeben, daher scheitert die Interface-Prüfung; das Interface aus- und wieder "
            "einschalten, oder abziehen, was den Bus hält"),
      Plain(NotHandedBack{.step = HandBackStep::kIdleLines, .code = EIO, .words = ""},
            "not handed back cleanly: its lines could not be released (Input/output error); "
            "unplug the adapter and plug it in again to give it back to its driver",
            "nicht sauber zurückgegeben: seine Leitungen ließen sich nicht freigeben "
            "(Ein-/Ausgabefehler); den Adapter ab- und wieder anstecken, damit sein Treiber ihn "
            "wieder hat"),
      Plain(
          NotHandedBack{
              .step = HandBackStep::kUartMode, .code = -1, .words = "can't enable bitbang mode"},
          "not handed back cleanly: its UART mode could not be set (can't enable bitbang "
          "mode); unplug the adapter and plug it in again to give it back to its driver",
          "nicht sauber zurückgegeben: sein serieller Modus ließ sich nicht einschalten "
          "(libftdi-Fehler -1); den Adapter ab- und wieder anstecken, damit sein Treiber ihn "
          "wieder hat"),
      Plain(NotChosen{ControlCharacter{}}, "not chosen: holds a control character or a line break",
            "nicht gewählt: enthält ein Steuerzeichen oder einen Zeilenumbruch"),
      Plain(NotChosen{BlankAtEnd{}}, "not chosen: begins or ends in a blank",
            "nicht gewählt: beginnt oder endet mit einem Leerzeichen"),
      Plain(NotChosen{ChipWithoutSerial{}},
            "not chosen: names no chip: ftdi: takes the chip's USB serial number",
            "nicht gewählt: nennt keinen Chip: nach ftdi: gehört die USB-Seriennummer des Chips"),
      Plain(NotChosen{NotAbsolute{}}, "not chosen: not an absolute path",
            "nicht gewählt: kein absoluter Pfad"),
      Plain(NotChosen{NeverDriven{.system_console = true}},
            "not chosen: the system console, never driven",
            "nicht gewählt: die Systemkonsole, wird nie angesteuert"),
      Plain(NotKept{NoHomeFolder{}}, not_kept + "no home folder to keep the port map in",
            nicht_gespeichert + "kein persönlicher Ordner, in dem die Zuordnung bleiben kann"),
      Plain(
          NotKept{FolderNotCreated{.folder = kFolder, .error = EROFS}},
          not_kept + "cannot create " + kFolder + " (Read-only file system)",
          nicht_gespeichert + kFolder + " lässt sich nicht anlegen (Datenträger schreibgeschützt)"),
      Plain(NotKept{TargetNotRegular{.path = kConfig}},
            not_kept + kConfig + " is not a regular file",
            nicht_gespeichert + kConfig + " ist keine gewöhnliche Datei"),
      Plain(NotKept{TargetNotReadable{.path = kConfig, .error = EACCES}},
            not_kept + "cannot read " + kConfig + " (Permission denied)",
            nicht_gespeichert + kConfig + " lässt sich nicht lesen (keine Berechtigung)"),
      Plain(NotKept{TemporaryNotCreated{.folder = kFolder, .error = ENOSPC}},
            not_kept + "cannot create a file in " + kFolder + " (No space left on device)",
            nicht_gespeichert + "in " + kFolder +
                " lässt sich keine Datei anlegen (kein Platz mehr auf dem Datenträger)"),
      Plain(NotKept{NotWritten{.path = kConfig, .error = EDQUOT}},
            not_kept + "cannot write " + kConfig + " (Disk quota exceeded)",
            nicht_gespeichert + kConfig +
                " lässt sich nicht schreiben (Speicherkontingent erschöpft)"),
      Plain(NotKept{NotVelkorsFile{.path = kConfig}},
            not_kept + kConfig +
                " is not velkor's: none of its lines is a comment or a setting velkor reads, so "
                "it is left as it is",
            nicht_gespeichert + kConfig +
                " ist keine Datei von velkor: keine ihrer Zeilen ist ein Kommentar oder eine "
                "Einstellung, die velkor liest, daher bleibt sie, wie sie ist"),
      Plain(PortMapNotRegular{.path = kConfig},
            std::string(kConfig) + ": not a regular file, so the ports keep their other devices",
            QString(kConfig) +
                ": keine gewöhnliche Datei, daher behalten die Anschlüsse ihre anderen Geräte"),
      Plain(PortMapNotReadable{.path = kConfig, .error = ENOTDIR},
            std::string("cannot read ") + kConfig +
                " (Not a directory), so the ports keep their other devices",
            QString(kConfig) +
                " lässt sich nicht lesen (ein Teil des Pfads ist kein Ordner), daher behalten die "
                "Anschlüsse ihre anderen Geräte"),
      Plain(PortMapBadLines{.path = kConfig, .lines = {2}},
            std::string(kConfig) +
                ": line 2 not of the form COM<n>=<device or sim>, ignored; the other lines count",
            QString(kConfig) +
                ": Zeile 2 nicht in der Form COM<n>=<Gerät oder sim>, übergangen; die anderen "
                "Zeilen gelten"),
      Plain(PortMapBadLines{.path = kConfig, .lines = {2, 5}},
            std::string(kConfig) +
                ": line 2, 5 not of the form COM<n>=<device or sim>, ignored; the other lines "
                "count",
            QString(kConfig) +
                ": Zeilen 2, 5 nicht in der Form COM<n>=<Gerät oder sim>, übergangen; die anderen "
                "Zeilen gelten"),
      Plain(ConsoleListNotReadable{.path = "/sys/class/tty/console/active"},
            "cannot read the list of system consoles (/sys/class/tty/console/active), so a "
            "serial port that is the console is not recognised; make sure neither a port's "
            "choice in the window nor HARDWARE_COMn names it",
            "die Liste der Systemkonsolen (/sys/class/tty/console/active) ist nicht lesbar, daher "
            "wird eine serielle Schnittstelle, die die Konsole ist, nicht erkannt; darauf achten, "
            "dass weder die Wahl eines Anschlusses im Fenster noch HARDWARE_COMn sie nennt"),
  };
}

// The window's state lines and check words as they were in English.
const char kFormerWindowEnglish[] =
    "interface found not tested yet checking the interface last loss an FTDI chip in this menu "
    "drives it much faster chosen here for this run is set and wins again at the next start "
    "names this device at every start not opened so the interface check failed opened but the "
    "lines read low nothing is connected or the interface has no power the lines stay high the "
    "wires do not follow so the interface is not on this port or does not drive the bus stays "
    "high when pulls it low stays low when releases it a wire held low or not connected "
    "right-click choose the device the interface is on";

// Words German has too, and the names of things, which are no language's.
const QSet<QString> kShared = {
    "in",           "an",       "so",        "form", "bus",   "interface", "chip",
    "chips",        "terminal", "adapter",   "name", "start", "sim",       "com",
    "ftdi",         "libftdi",  "libusb",    "usb",  "udev",  "velkor",    "dialout",
    "modemmanager", "tiocexcl", "bcddevice", "bit",  "bang",  "sda",       "scl",
    "rts",          "dtr",      "cts",       "dcd",  "ms",    "s"};

// These English phrases are cut out of any text before it is split. They neither join the English
// vocabulary nor count as English when they appear in a German text.
const char* const kDiagnosisPhrases[] = {"SCL not low", "SDA not low", "SCL not high",
                                         "SDA not high"};

// Both languages pass through this same cleaning, so a German word matches an English one only as
// the identical lower-case letter run.
QStringList Words(QString text) {
  for (const char* phrase : kDiagnosisPhrases) text.remove(phrase);
  // Paths, variable names and figures, whole.
  text.remove(QRegularExpression(R"(\S*/\S*|HARDWARE_COM\S*|\S*\d\S*)"));
  QStringList words;
  // The split is on runs of anything that is not a Unicode letter, so umlauts and ß stay inside
  // words while hyphens split them: "Bit-Bang-Modus" gives bit, bang and modus, of which only
  // modus is kept.
  for (const QString& word : text.toLower().split(QRegularExpression(R"([^\p{L}]+)"))) {
    // One-letter pieces and shared words are dropped. In "Interface hängt", interface is shared,
    // so only hängt remains.
    if (word.size() > 1 && !kShared.contains(word)) words << word;
  }
  return words;
}

// This is the union of the words of every case's English text and of kFormerWindowEnglish. Being a
// set, it holds each word once however often it appears.
QSet<QString> EnglishWords() {
  QSet<QString> english;
  for (const ReportCase& c : ReportCases()) {
    for (const QString& word : Words(QString::fromStdString(c.english))) english.insert(word);
  }
  // This adds the window's state lines as they were in English, so German window text is also
  // checked against words that no case's English uses.
  for (const QString& word : Words(kFormerWindowEnglish)) english.insert(word);
  return english;
}

}  // namespace

// The table is built on the first call and kept for the program's life. C++ initializes the local
// static once even when several threads call at the same time, so callers may keep the returned
// reference.
const std::vector<ReportCase>& ReportCases() {
  static const std::vector<ReportCase> cases = MakeCases();
  return cases;
}

// Returns the words of german that also occur in the English vocabulary, in the order they appear
// and with repeats, joined by single spaces. An empty string means none was found, which a test
// can compare against directly. The vocabulary is gathered on the first call only.
std::string EnglishWordsIn(const QString& german) {
  static const QSet<QString> english = EnglishWords();
  QStringList found;
  for (const QString& word : Words(german)) {
    if (english.contains(word)) found << word;
  }
  return found.join(' ').toStdString();
}

}  // namespace windowtest
