#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

// The decisions of the configuration dialog, apart from its windows: what the show-time setup puts
// on the controls, the link labels, the enabling rule, and what OK takes back.

// The values the dialog only reads.
struct ConfigReadOnly {
  std::string ScrName;
  std::string Author;
  std::string Website;
  std::string ScrEmail;
  bool HideMaroviText = false;
  bool NoUserSetting = false;
  std::vector<std::string> FlashList;
};

// The values the dialog shows and, on OK, takes back.
struct ConfigChoices {
  bool FlashRandom = false;
  int32_t FlashSize = 0;
  int32_t FlashQuality = 0;
  uint32_t FlashColor = 0;
  int32_t FlashDownloadTime = 20;
  bool FlashMute = false;
  bool MouseMove = false;
  bool MousePress = false;
  bool KeyboardPress = false;
  bool ShowCursor = false;
  bool OnlyEscKeyExit = false;

  bool operator==(const ConfigChoices& o) const;
};

constexpr int32_t kDownloadTimeMin = 1;
constexpr int32_t kDownloadTimeMax = 10000;
constexpr int kFlashSizeItems = 3;
constexpr int kFlashQualityItems = 4;
constexpr size_t kWebsiteShownChars = 100;
constexpr size_t kReadmeMaxBytes = 1024 * 1024;

// 1-based position of the first match of `needle` in `text`, comparing with ASCII letters A to Z
// turned into a to z; 0 when there is none (and for an empty needle).
size_t FindAnyCase(std::string_view text, std::string_view needle);

// "FlashDownloadTime" as the spin edit shows it.
int32_t ClampDownloadTime(int32_t value);
// The spin edit's text as a number: the integer it holds, 1 when it holds none; kept in range.
int32_t DownloadTimeFromText(std::string_view text);
// A stored item index as a pick-only box shows it: -1 (no selection) outside 0..count-1.
int32_t ComboSelection(int32_t value, int count);

// The enabling rule: the three boxes of "Saver Exit Conditions" are enabled exactly when neither
// "Show mouse cursor" nor "Exit only when press ESC key" is checked.
bool ExitBoxesEnabled(bool showCursor, bool onlyEscKeyExit);

// Whether `FlashList` holds a web movie ("http://" in any letter case anywhere in an entry), which
// shows the download-time controls.
bool DownloadTimeVisible(const std::vector<std::string>& flashList);

// Whether a link label may hand `target` to the shell: only web and mail addresses (http://,
// https://, mailto:, in any letter case, with something after the prefix and no control
// characters). Anything else taken from the settings file, such as a program path, opens nothing.
bool IsOpenableLink(std::string_view target);

// The "Website" value as `WebsiteLabel` shows it: a leading "http://" (any case) goes and at most
// 100 characters remain; anything else is shown whole.
std::string WebsiteDisplayText(const std::string& website);

// The author and web-site labels after the show-time setup.
struct LinkLabels {
  std::string authorText;
  std::string authorHint;     // the link target when authorIsLink
  bool authorIsLink = false;  // drawn in the link style, hand cursor, opens authorHint
  int32_t authorTop = 48;
  std::string websiteText;
  std::string websiteHint;  // the link target
};
LinkLabels PlanLinkLabels(const std::string& author, const std::string& website,
                          const std::string& scrEmail);

enum ConfigPage { kPageOptions = 0, kPageExitConditions = 1, kPageReadme = 2 };

// Everything the show-time setup decides.
struct ConfigDialogPlan {
  std::string caption;
  std::string titleText;
  LinkLabels links;
  bool brandingVisible = true;  // CaptionLabel, _Textmarovi, _TextWebsite
  bool downloadTimeVisible = false;
  bool tabVisible[3] = {true, true, true};
  ConfigPage activePage = kPageOptions;
  // Control values: combo selections are -1 for none, the download time is clamped.
  ConfigChoices shown;
  bool exitBoxesEnabled = true;
};

ConfigDialogPlan PlanConfigDialog(const std::string& designCaption, const ConfigReadOnly& values,
                                  const ConfigChoices& choices, bool readmeEmpty);

// The readme file's bytes as the memo shows them: every line end (CR LF, LF or CR) as CR LF and
// NUL bytes dropped. Callers read at most kReadmeMaxBytes; a readme that cannot be read is empty.
std::string ReadmeMemoText(std::string_view bytes);

}  // namespace fs
