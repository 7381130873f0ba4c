/*
 * Feeds ParseCommandLine a table of argument lists and checks three results for each: the run
 * mode, the host window number and the remembered foreground window. The foreground reader is
 * passed as a callback that counts its calls and returns a fixed handle. That lets each row also
 * prove the reader runs exactly once in saver mode and never in any other mode. The rows cover
 * letter case, the colon and two-argument forms, an unchecked first character, decimal, hex,
 * blank-padded and out-of-range numbers, and surplus arguments.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace fs {
namespace {

// The callback returns this fixed handle, so StartForeground can be compared to it exactly; any
// nonzero value would serve.
constexpr intptr_t kForeground = 0x1234;

// One table row; name becomes the gtest parameter name, so it must be unique and made only of
// identifier characters.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  TRunMode mode;
  // Expected number parsed from the second argument, or 0 where nothing is parsed.
  int32_t hostWindow;
  // True means StartForeground must equal kForeground and the callback must run once; false means
  // StartForeground is 0 and the callback never runs.
  bool takesForeground;
};

class ParseCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ParseCommandLineTest, SelectsModeAndWindows) {
  const CommandLineCase& c = GetParam();
  int asked = 0;
  // asked is captured by reference, so the call count is still readable after ParseCommandLine
  // returns.
  CommandLine result = ParseCommandLine(c.args, [&] {
    ++asked;
    return kForeground;
  });
  EXPECT_EQ(result.RunMode, c.mode);
  EXPECT_EQ(result.HostWindow, c.hostWindow);
  EXPECT_EQ(result.StartForeground, c.takesForeground ? kForeground : 0);
  EXPECT_EQ(asked, c.takesForeground ? 1 : 0) << "the foreground window is read only for the saver";
}

// Worked rows: "$10" gives 16 and "0xFFFFFFFF" gives -1 (all 32 bits set). "2147483648", one past
// the int32 maximum, gives 0, as does "42 " with a trailing blank, while leading blanks are
// accepted. "/p" or "/a" with no number falls back to rmConfig. "sS" and "sc" show that only the
// second character is examined.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommandLineTest,
    ::testing::Values(
        CommandLineCase{"NoArgument", {}, rmConfig, 0, false},
        CommandLineCase{"SlashC", {"/c"}, rmConfigForHost, 0, false},
        CommandLineCase{"UpperC", {"/C"}, rmConfigForHost, 0, false},
        CommandLineCase{"CWithColonNumber", {"/c:1234"}, rmConfigForHost, 0, false},
        CommandLineCase{"CWithSecondArgument", {"/c", "1234"}, rmConfigForHost, 0, false},
        CommandLineCase{"SlashS", {"/s"}, rmSaver, 0, true},
        CommandLineCase{"UpperS", {"/S"}, rmSaver, 0, true},
        CommandLineCase{"OtherLetter", {"/x"}, rmSaver, 0, true},
        CommandLineCase{"DashS", {"-s"}, rmSaver, 0, true},
        CommandLineCase{"FirstCharacterDroppedUnseen", {"sS"}, rmSaver, 0, true},
        CommandLineCase{"ScMeansConfig", {"sc"}, rmConfigForHost, 0, false},
        CommandLineCase{"SaverIgnoresSecond", {"/s", "99"}, rmSaver, 0, true},
        CommandLineCase{"SingleSlash", {"/"}, rmSaver, 0, true},
        CommandLineCase{"SingleLetterS", {"s"}, rmSaver, 0, true},
        CommandLineCase{"SingleLetterP", {"p", "5"}, rmSaver, 0, true},
        CommandLineCase{"PreviewDecimal", {"/p", "1234"}, rmPreview, 1234, false},
        CommandLineCase{"PreviewUpper", {"/P", "77"}, rmPreview, 77, false},
        CommandLineCase{"PreviewAlone", {"/p"}, rmConfig, 0, false},
        CommandLineCase{"PreviewText", {"/p", "abc"}, rmPreview, 0, false},
        CommandLineCase{"PreviewZero", {"/p", "0"}, rmPreview, 0, false},
        CommandLineCase{"PreviewHex", {"/p", "$10"}, rmPreview, 16, false},
        CommandLineCase{"PreviewHexAllOnes", {"/p", "0xFFFFFFFF"}, rmPreview, -1, false},
        CommandLineCase{"PreviewLeadingBlanks", {"/p", "  42"}, rmPreview, 42, false},
        CommandLineCase{"PreviewTrailingBlank", {"/p", "42 "}, rmPreview, 0, false},
        CommandLineCase{"PreviewOutOfRange", {"/p", "2147483648"}, rmPreview, 0, false},
        CommandLineCase{"PreviewNegative", {"/p", "-5"}, rmPreview, -5, false},
        CommandLineCase{"PasswordDecimal", {"/a", "1234"}, rmChangePassword, 1234, false},
        CommandLineCase{"PasswordAlone", {"/a"}, rmConfig, 0, false},
        CommandLineCase{"PasswordText", {"/a", "abc"}, rmChangePassword, 0, false},
        CommandLineCase{"PasswordZero", {"/a", "0"}, rmChangePassword, 0, false},
        CommandLineCase{"ThirdArgumentIgnored", {"/p", "12", "34"}, rmPreview, 12, false},
        CommandLineCase{"NonAsciiLetter", {"/\xE9"}, rmSaver, 0, true}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

}  // namespace
}  // namespace fs
