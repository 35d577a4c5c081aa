// Every kind of report, with its parameters, in both languages: on stderr in English as before,
// in the window in German, what to do said where the user is, and no English word in German.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <variant>

#include "EnglishReport.h"
#include "ErrorWords.h"
#include "GermanReport.h"
#include "ReportCases.h"
#include "SaveErrorText.h"

namespace {

using namespace hardware::report;
using windowtest::ReportCase;
using windowtest::ReportCases;

TEST(ReportWords, EachKindInEnglishAndInGermanInEachPlace) {
  for (const ReportCase& c : ReportCases()) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(hardware::EnglishText(c.report, 1), c.english);
    EXPECT_EQ(GermanText(c.report, 1, Where::kToolTip), c.tooltip);
    EXPECT_EQ(GermanText(c.report, 1, Where::kMenu), c.menu.isEmpty() ? c.tooltip : c.menu);
    EXPECT_EQ(GermanText(c.report, 1, Where::kMessage),
              c.message.isEmpty() ? c.tooltip : c.message);
  }
}

TEST(ReportWords, NoGermanTextHoldsAnEnglishWord) {
  for (const ReportCase& c : ReportCases()) {
    for (const Where where : {Where::kToolTip, Where::kMenu, Where::kMessage}) {
      const QString german = GermanText(c.report, 1, where);
      EXPECT_EQ(windowtest::EnglishWordsIn(german), "") << german.toStdString();
    }
  }
  // The check finds them, and lets paths, variables and names through.
  EXPECT_EQ(windowtest::EnglishWordsIn(
                "verloren, no such device (/dev/lost, HARDWARE_COM1=/dev/busy, sim, USB)"),
            "no such device");
}

// The table leaves out no kind, no reason for a refusal, a choice or the port map file.
TEST(ReportWords, TheTableHoldsEveryKindAndEveryReason) {
  std::set<size_t> kinds;
  std::set<size_t> refusals;
  std::set<size_t> choices;
  std::set<size_t> problems;
  for (const ReportCase& c : ReportCases()) {
    kinds.insert(c.report.kind.index());
    std::visit(hardware::Overloaded{
                   [&](const Refused& refused) { refusals.insert(refused.why.index()); },
                   [&](const BackBut& back) { refusals.insert(back.why.index()); },
                   [&](const NotChosen& refused) { choices.insert(refused.why.index()); },
                   [&](const NotKept& unkept) { problems.insert(unkept.why.index()); },
                   [](const auto&) {},
               },
               c.report.kind);
  }
  EXPECT_EQ(kinds.size(), std::variant_size_v<Kind>);
  EXPECT_EQ(refusals.size(), std::variant_size_v<OpenReason>);
  EXPECT_EQ(choices.size(), std::variant_size_v<ChoiceReason>);
  EXPECT_EQ(problems.size(), std::variant_size_v<KeepProblem>);
}

// The errors the port library meets have words of their own; any other is said as saving says
// it, by its name.
TEST(ReportWords, ErrorsInGermanAndAnUnexpectedOneAsSavingSaysIt) {
  for (const int error :
       {ENOENT,       ENODEV,    ENXIO,  EACCES,    EPERM,     EBUSY,  EIO,     ENOTTY, EINVAL,
        EPROTO,       ETIMEDOUT, EPIPE,  ESHUTDOWN, EOVERFLOW, ENOMEM, ENOTDIR, EISDIR, ELOOP,
        ENAMETOOLONG, EFBIG,     ENOSPC, EDQUOT,    EROFS,     EMFILE, ENFILE}) {
    const QString german = ErrorInGerman(error);
    EXPECT_FALSE(german.startsWith("Unerwarteter Fehler")) << error;
    EXPECT_EQ(windowtest::EnglishWordsIn(german), "") << german.toStdString();
  }
  EXPECT_EQ(ErrorInGerman(EBADF), "Unerwarteter Fehler EBADF");
  EXPECT_EQ(ErrorInGerman(EBADF).toStdString(), SaveErrorText(EBADF));
  EXPECT_EQ(ErrorInGerman(4242), "Unerwarteter Fehler 4242");
}

// A line names its port and device as stderr does; a device name cannot start a line of its own.
TEST(ReportWords, ALineNamesThePortAndItsDeviceAsStderrDoes) {
  EXPECT_EQ(GermanLine(2, "/dev/x\nCOM1", "Gerät nicht vorhanden"),
            "COM2 (/dev/x\\x0aCOM1): Gerät nicht vorhanden");
  EXPECT_EQ(GermanLine(0, "", "eine Zeile über keinen Anschluss"),
            "eine Zeile über keinen Anschluss");
}

}  // namespace
