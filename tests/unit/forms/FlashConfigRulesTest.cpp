/*
 * Checks the pure rules behind the flash saver's configuration dialog against tables of inputs and
 * expected outputs. The rules covered are case-blind searching, the author and website link
 * labels, which link targets may be opened, and the download-time field's visibility, clamping and
 * parsing. Combo selection, exit-box enabling, the readme text and the whole dialog plan are
 * covered as well. Each test loops over a local struct array and tags failures with SCOPED_TRACE
 * or a streamed name, so a failing row can be identified. PlanConfigDialog combines the smaller
 * rules, and readOnlyValues supplies the settings its cases share.
 */
#include "forms/FlashConfigRules.h"

#include <gtest/gtest.h>

#include <string>

namespace fs {
namespace {

TEST(FindAnyCase, ComparesOnlyAsciiLettersWithoutCase) {
  struct {
    const char* text;
    const char* needle;
    size_t position;
  } cases[] = {
      {"http://x", "http://", 1},        {"HTTP://x", "http://", 1},
      {"a HtTp://b", "http://", 3},      {"http:/", "http://", 0},
      {"", "http://", 0},                {"abc", "", 0},
      {"\xC4http://", "\xE4http://", 0},  // letters beyond ASCII keep their case
  };
  // The loop has no SCOPED_TRACE, so the text is streamed to name the failing row.
  for (const auto& c : cases) EXPECT_EQ(c.position, FindAnyCase(c.text, c.needle)) << c.text;
}

TEST(LinkLabels, WebsiteTextLosesTheWebPrefixAndKeepsAtMost100Characters) {
  // This is 127 characters in all; without the 7-character prefix, 120 remain, and only 100 of
  // them are shown.
  const std::string long120 = "http://" + std::string(120, 'w');
  struct {
    const char* name;
    std::string website;
    std::string shown;
  } cases[] = {
      {"small_letters", "http://example.org", "example.org"},
      {"capital_letters", "HTTP://Example.org", "Example.org"},
      {"prefix_not_at_start", "see http://example.org", "see http://example.org"},
      {"leading_blank", " http://example.org", " http://example.org"},
      {"https_is_shown_whole", "https://example.org", "https://example.org"},
      {"exactly_the_prefix", "http://", ""},
      {"longer_than_107", long120, std::string(100, 'w')},
      {"107_characters", "http://" + std::string(100, 'v'), std::string(100, 'v')},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The email is empty, so only the website shapes the labels here.
    LinkLabels l = PlanLinkLabels("Ann", c.website, "");
    EXPECT_EQ(c.shown, l.websiteText);
    EXPECT_EQ(c.website, l.websiteHint);  // the link target keeps the value as stored
  }
}

// The author becomes a mailto link only when both values are set. With only an email, the mail
// link moves onto the website label. The author's top is 48 whenever either value is set and 63
// when neither is.
TEST(LinkLabels, MailAndWebLinksByWhichValuesAreSet) {
  struct {
    const char* name;
    const char* email;
    const char* website;
    bool authorIsLink;
    const char* authorHint;
    int32_t authorTop;
    const char* websiteText;
    const char* websiteHint;
  } cases[] = {
      {"both", "ann@example.org", "http://example.org", true, "mailto:ann@example.org", 48,
       "example.org", "http://example.org"},
      {"email_only", "ann@example.org", "", false, "", 48, "ann@example.org",
       "mailto:ann@example.org"},
      {"website_only", "", "http://example.org", false, "", 48, "example.org",
       "http://example.org"},
      {"neither", "", "", false, "", 63, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkLabels l = PlanLinkLabels("Ann Author", c.website, c.email);
    EXPECT_EQ("Ann Author", l.authorText);
    EXPECT_EQ(c.authorIsLink, l.authorIsLink);
    EXPECT_EQ(c.authorHint, l.authorHint);
    EXPECT_EQ(c.authorTop, l.authorTop);
    EXPECT_EQ(c.websiteText, l.websiteText);
    EXPECT_EQ(c.websiteHint, l.websiteHint);
  }
}

TEST(IsOpenableLink, OnlyWebAndMailAddressesReachTheShell) {
  struct {
    const char* target;
    bool openable;
  } cases[] = {
      {"http://example.org", true},
      {"HTTPS://example.org/a?b=c", true},
      {"mailto:ann@example.org", true},
      {"MailTo:ann@example.org", true},
      {"C:\\Windows\\notepad.exe", false},
      {"notepad", false},
      {"file:///C:/Windows/notepad.exe", false},
      {"\\\\server\\share\\run.exe", false},
      {"javascript:alert(1)", false},
      {"www.example.org", false},  // no scheme: the shell would treat it as a file
      {" http://example.org", false},
      {"http://", false},
      {"mailto:", false},
      {"http://example.org\r\nC:\\x.exe", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.openable, IsOpenableLink(c.target)) << c.target;
}

TEST(DownloadTime, VisibleWhenAnEntryHoldsAWebAddressInAnyCase) {
  struct {
    const char* name;
    std::vector<std::string> list;
    bool visible;
  } cases[] = {
      {"empty_list", {}, false},
      {"local_files", {"C:\\a.swf", "D:\\movies\\b.swf"}, false},
      {"mixed_case_in_the_middle", {"C:\\a.swf", "go to hTtP://example.org/m.swf now"}, true},
      {"https_only", {"https://example.org/m.swf"}, false},
      {"split_across_entries", {"http:", "//example.org"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.visible, DownloadTimeVisible(c.list)) << c.name;
}

// Stored values are clamped to 1..10000, including at both int32 extremes. Text must be a whole
// integer, with an optional plus sign or a leading $ for hex ("$10" gives 16). Anything else,
// including a number too large for 32 bits, falls back to 1. A valid 99999 clamps to 10000.
TEST(DownloadTime, ShownClampedAndTakenBackAsAnIntegerInRange) {
  struct {
    int32_t stored, shown;
  } clampCases[] = {{0, 1}, {-5, 1}, {1, 1}, {20, 20}, {10000, 10000}, {10001, 10000},
                    {INT32_MIN, 1}, {INT32_MAX, 10000}};
  for (const auto& c : clampCases) EXPECT_EQ(c.shown, ClampDownloadTime(c.stored)) << c.stored;

  struct {
    const char* text;
    int32_t value;
  } textCases[] = {{"20", 20}, {"+35", 35}, {"", 1}, {"abc", 1}, {"12a", 1}, {"1.5", 1},
                   {"0", 1}, {"-3", 1}, {"99999", 10000}, {"99999999999", 1}, {"$10", 16}};
  for (const auto& c : textCases) EXPECT_EQ(c.value, DownloadTimeFromText(c.text)) << c.text;
}

// The stored value is selected only when 0 <= value < count; any other value gives -1, meaning no
// selection. For example, 3 selects nothing with 3 items but selects index 3 with 4 items.
TEST(ComboSelection, AStoredIndexOutsideTheItemsSelectsNothing) {
  struct {
    int32_t value;
    int count;
    int32_t selection;
  } cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, -1}, {5, 3, -1}, {-1, 3, -1}, {3, 4, 3}, {INT32_MIN, 4, -1}};
  for (const auto& c : cases) EXPECT_EQ(c.selection, ComboSelection(c.value, c.count)) << c.value;
}

// The exit boxes are enabled only while both arguments are false.
TEST(ExitBoxesEnabled, DisabledWhileEitherOverridingBoxIsChecked) {
  EXPECT_TRUE(ExitBoxesEnabled(false, false));
  EXPECT_FALSE(ExitBoxesEnabled(true, false));
  EXPECT_FALSE(ExitBoxesEnabled(false, true));
  EXPECT_FALSE(ExitBoxesEnabled(true, true));
}

// ScrName feeds the caption and the title text, and the website gives the link labels a value.
ConfigReadOnly readOnlyValues() {
  ConfigReadOnly v;
  v.ScrName = "Sunset Movies";
  v.Author = "Ann";
  v.Website = "http://example.org";
  return v;
}

// With NoUserSetting, the first two tabs are hidden, and the readme tab shows only when the readme
// has text. The active page is still kPageReadme even when that tab is hidden. HideMaroviText
// changes only the branding.
TEST(PlanConfigDialog, PagesAndBrandingBySettings) {
  struct {
    const char* name;
    bool noUserSetting, hideMarovi, readmeEmpty;
    bool tabs[3];
    ConfigPage active;
    bool branding;
  } cases[] = {
      {"defaults", false, false, true, {true, true, true}, kPageOptions, true},
      {"no_user_setting_with_readme", true, false, false, {false, false, true}, kPageReadme, true},
      {"no_user_setting_without_readme", true, false, true, {false, false, false}, kPageReadme,
       true},
      {"hide_branding", false, true, false, {true, true, true}, kPageOptions, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigReadOnly v = readOnlyValues();
    v.NoUserSetting = c.noUserSetting;
    v.HideMaroviText = c.hideMarovi;
    // The last argument says whether the readme is empty, and default choices leave each control
    // at its rule's default.
    ConfigDialogPlan p = PlanConfigDialog("Flash Saver Setting", v, ConfigChoices{}, c.readmeEmpty);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.tabs[i], p.tabVisible[i]) << i;
    EXPECT_EQ(c.active, p.activePage);
    EXPECT_EQ(c.branding, p.brandingVisible);
  }
}

// The caption is the base text, " - ", then ScrName. The upper-case web entry makes the download
// time visible, and a stored time of 0 is shown as 1. A size of 5 comes out as -1, which is no
// selection.
TEST(PlanConfigDialog, CaptionTitleAndControlValues) {
  ConfigReadOnly v = readOnlyValues();
  v.FlashList = {"HTTP://example.org/a.swf"};
  ConfigChoices c;
  c.FlashRandom = true;
  c.FlashSize = 5;
  c.FlashQuality = 3;
  c.FlashColor = 0x123456;
  c.FlashDownloadTime = 0;
  c.ShowCursor = true;
  c.MouseMove = true;
  ConfigDialogPlan p = PlanConfigDialog("Flash Saver Setting", v, c, true);
  EXPECT_EQ("Flash Saver Setting - Sunset Movies", p.caption);
  EXPECT_EQ("Sunset Movies", p.titleText);
  EXPECT_TRUE(p.downloadTimeVisible);
  EXPECT_EQ(-1, p.shown.FlashSize);
  EXPECT_EQ(3, p.shown.FlashQuality);
  EXPECT_EQ(0x123456u, p.shown.FlashColor);
  EXPECT_EQ(1, p.shown.FlashDownloadTime);
  EXPECT_TRUE(p.shown.FlashRandom);
  EXPECT_TRUE(p.shown.MouseMove);  // a disabled box keeps its state
  EXPECT_FALSE(p.exitBoxesEnabled);
}

// A lone \n, a lone \r and a \r\n each become \r\n, and an existing pair is not doubled. NUL bytes
// are dropped; the length-taking constructor keeps "a\0b" at three bytes, so the NUL reaches the
// function.
TEST(ReadmeMemoText, EveryLineEndBecomesCrLf) {
  struct {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"one\ntwo", "one\r\ntwo"},
      {"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"one\rtwo\n\nthree", "one\r\ntwo\r\n\r\nthree"},
      {std::string("a\0b", 3), "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, ReadmeMemoText(c.bytes));
}

}  // namespace
}  // namespace fs
