/*
 * Holds the configuration dialog's decision rules as plain functions with no shared state:
 * case-insensitive search, clamping, link checks, label layout and readme conversion.
 * PlanConfigDialog combines the smaller rules into one ConfigDialogPlan built from the read-only
 * values and the stored choices. Each function depends only on its arguments.
 */
#include "forms/FlashConfigRules.h"

#include <algorithm>

#include "settings/IntegerRule.h"

namespace fs {

bool ConfigChoices::operator==(const ConfigChoices& o) const {
  return FlashRandom == o.FlashRandom && FlashSize == o.FlashSize &&
         FlashQuality == o.FlashQuality && FlashColor == o.FlashColor &&
         FlashDownloadTime == o.FlashDownloadTime && FlashMute == o.FlashMute &&
         MouseMove == o.MouseMove && MousePress == o.MousePress &&
         KeyboardPress == o.KeyboardPress && ShowCursor == o.ShowCursor &&
         OnlyEscKeyExit == o.OnlyEscKeyExit;
}

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithAnyCase(std::string_view text, std::string_view prefix) {
  return FindAnyCase(text.substr(0, prefix.size()), prefix) == 1;
}

}  // namespace

size_t FindAnyCase(std::string_view text, std::string_view needle) {
  if (needle.empty() || needle.size() > text.size()) return 0;
  // The bound is written as an addition so it never reads past the end of the text.
  for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lowerAscii(text[i + k]) == lowerAscii(needle[k])) ++k;
    // Positions are returned 1-based so that 0 can mean "not found"; for example, "abc" in "xabc"
    // is found at i = 1 and returned as 2.
    if (k == needle.size()) return i + 1;
  }
  return 0;
}

int32_t ClampDownloadTime(int32_t value) {
  return std::clamp(value, kDownloadTimeMin, kDownloadTimeMax);
}

int32_t DownloadTimeFromText(std::string_view text) {
  int32_t value = 1;
  // Resets to 1 on a failed parse, whatever value holds afterwards. The clamp then gives "abc" →
  // 1, "0" → 1 and "20000" → 10000.
  if (!parseInteger(text, value)) value = 1;
  return ClampDownloadTime(value);
}

int32_t ComboSelection(int32_t value, int count) {
  // With count 3, a stored 2 stays 2, while 3 or -5 become -1.
  return (value >= 0 && value < count) ? value : -1;
}

bool ExitBoxesEnabled(bool showCursor, bool onlyEscKeyExit) {
  return !(showCursor || onlyEscKeyExit);
}

bool DownloadTimeVisible(const std::vector<std::string>& flashList) {
  for (const std::string& entry : flashList)
    if (FindAnyCase(entry, "http://") != 0) return true;
  return false;
}

bool IsOpenableLink(std::string_view target) {
  static const std::string_view kSchemes[] = {"http://", "https://", "mailto:"};
  bool known = false;
  for (std::string_view scheme : kSchemes)
    if (target.size() > scheme.size() && startsWithAnyCase(target, scheme)) known = true;
  if (!known) return false;
  for (char c : target)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

std::string WebsiteDisplayText(const std::string& website) {
  if (startsWithAnyCase(website, "http://")) return website.substr(7, kWebsiteShownChars);
  return website;
}

LinkLabels PlanLinkLabels(const std::string& author, const std::string& website,
                          const std::string& scrEmail) {
  LinkLabels l;
  l.authorText = author;
  l.websiteHint = website;
  l.websiteText = WebsiteDisplayText(website);
  // With both an email and a website, the author label becomes a mailto link and the website label
  // keeps its site. With only an email, the website label shows and links to the email. With
  // neither, the author label moves down to top 63. With only a website, the defaults stay.
  if (!scrEmail.empty() && !website.empty()) {
    l.authorIsLink = true;
    l.authorHint = "mailto:" + scrEmail;
  } else if (!scrEmail.empty()) {
    l.websiteHint = "mailto:" + scrEmail;
    l.websiteText = scrEmail;
  } else if (website.empty()) {
    l.authorTop = 63;
  }
  return l;
}

ConfigDialogPlan PlanConfigDialog(const std::string& designCaption, const ConfigReadOnly& values,
                                  const ConfigChoices& choices, bool readmeEmpty) {
  ConfigDialogPlan p;
  p.caption = designCaption + " - " + values.ScrName;
  p.titleText = values.ScrName;
  p.links = PlanLinkLabels(values.Author, values.Website, values.ScrEmail);
  p.brandingVisible = !values.HideMaroviText;
  p.downloadTimeVisible = DownloadTimeVisible(values.FlashList);
  // Without user settings, only the Readme page can remain. It is hidden when the readme is empty,
  // but is still made the active page.
  if (values.NoUserSetting) {
    p.tabVisible[kPageOptions] = false;
    p.tabVisible[kPageExitConditions] = false;
    p.tabVisible[kPageReadme] = !readmeEmpty;
    p.activePage = kPageReadme;
  }
  // The copy is normalized, while the caller's choices stay as stored, so an out-of-range index is
  // shown as no selection without being changed.
  p.shown = choices;
  p.shown.FlashSize = ComboSelection(choices.FlashSize, kFlashSizeItems);
  p.shown.FlashQuality = ComboSelection(choices.FlashQuality, kFlashQualityItems);
  p.shown.FlashDownloadTime = ClampDownloadTime(choices.FlashDownloadTime);
  p.exitBoxesEnabled = ExitBoxesEnabled(choices.ShowCursor, choices.OnlyEscKeyExit);
  return p;
}

std::string ReadmeMemoText(std::string_view bytes) {
  std::string out;
  out.reserve(std::min(bytes.size(), kReadmeMaxBytes) + 64);
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    // A CR followed by LF is consumed as one pair: "a\r\nb" and "a\rb" both become "a\r\nb", while
    // "a\n\rb" becomes two line ends.
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else if (c != '\0') {
      out += c;
    }
  }
  return out;
}

}  // namespace fs
