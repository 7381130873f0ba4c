#!/usr/bin/env bash
# The dialog's face for different settings: window and control places, the pages with their tabs
# ("NoUserSetting"), the branding ("HideMaroviText"), the download-time controls, the links. The
# screenshots are left in the artifacts folder to be looked at beside the layout tables.
source "$FS_E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/dialog.sh"
here=$(dirname "${BASH_SOURCE[0]}")
dir=$(new_saver_dir)
saver=$(install_saver "$dir" "Sunset Movies")
ini="$dir/Sunset Movies.002"
readme_dir="$WINEPREFIX/drive_c/Program Files/marovi/Screensaver"
mkdir -p "$readme_dir"

# has_text PNG X Y W H: 1 when the area holds more than one flat colour (text drawn there).
has_text() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace Gray -format '%[fx:standard_deviation>0.04]' info:
}
# visible_of PATTERN: the visible= value of the first control matching PATTERN.
visible_of() { control_line "$1" | sed 's/.*visible=\([01]\).*/\1/'; }
tabs_of() { control_line SysTabControl32 | sed 's/.*\(tabs=[0-9-]* tab=[0-9-]*\).*/\1/'; }

# settings NAME LINES...: a settings file whose ScrName is NAME.
settings() {
  local name=$1
  shift
  printf '%s\r\n' '[Set]' "ScrName=$name" "$@" >"$ini"
}

# A. Everything shown: both links, a web movie, a readme.
printf 'Sunset Movies\r\nA screensaver of sunsets.\r\n\r\nEnjoy!\r\n' >"$readme_dir/readme.txt"
settings "Sunset Movies Deluxe" 'Author=Ann Author' 'Website=http://example.org/sunset' \
  'ScrEmail=ann@example.org' 'FlashSize=1' 'FlashQuality=3' 'FlashColor=32768' 'FlashRandom=1' \
  'MouseMove=1' 'FlashDownloadTime=99999' '[Flash]' 'http://example.org/movie.swf=1'
open_dialog "$saver" "Flash Saver Setting - Sunset Movies Deluxe" /c
check "borderless window of 442 x 342 in the middle of the screen" \
  "window=$(((1024 - 442) / 2)),$(((768 - 342) / 2)),442,342" "${DIALOG_INFO%% *}"
style=$(sed -n 's/.* style=\([0-9a-f]*\).*/\1/p' <<<"$DIALOG_INFO")
check "no caption bar, no frame" 0 "$(( (0x$style & 0x00C40000) != 0 ))"
controls >"$FS_ARTIFACTS/controls-full.txt"
cut -d' ' -f1-3 "$FS_ARTIFACTS/controls-full.txt" >"$FS_ARTIFACTS/places-full.txt"
# The pages fill the tab control's display area, which follows the tab row's font: the expected
# place is what a tab control of the same size and font gives on this machine.
page=$(driver tab-page-area 397 201 3 "MS Sans Serif" 11)
sed "s/@PAGE@/$page/" "$here/expected-places.txt" >"$FS_ARTIFACTS/expected-places.txt"
if diff "$FS_ARTIFACTS/expected-places.txt" "$FS_ARTIFACTS/places-full.txt"; then
  check "every windowed control in its place, in its tab order" same same
else
  check "every windowed control in its place, in its tab order" same different
fi
check "three tabs, the first selected" "tabs=3 tab=0" "$(tabs_of)"
check "Flash Size shows the stored index" 1 "$(control_line '118,20,100,21' | sed 's/.*selection=\([0-9-]*\).*/\1/')"
check "the colour box shows Green" 2 "$(control_line '118,66,100,22' | sed 's/.*selection=\([0-9-]*\).*/\1/')"
check "Shuffle checked" 1 "$(control_line 'text=Shuffle' | sed 's/.*checked=\([01]\).*/\1/')"
check "download time shown for a web movie" 1 "$(visible_of '320,125')"
check "download time clamped to 10000" "text=10000" "$(control_line '320,125' | sed 's/.*\(text=.*\)/\1/')"
options=$(shot faces-full-options)
check "CaptionLabel drawn" 1 "$(has_text "$options" 44 8 169 13)"
check "_TextWebsite drawn" 1 "$(has_text "$options" 106 308 75 13)"
check "the e-mail link in the author's place" 1 "$(has_text "$options" 272 48 144 13)"
# Hovering a link shows its target as a hint.
xdotool mousemove $((DX + 380)) $((DY + 69))
tip=$(driver wait-class tooltips_class32 5000 || true)
check "hovering the web-site link shows a hint" 1 "$([ "$tip" != "window=none" ] && echo 1 || echo 0)"
screenshot faces-full-hint >/dev/null
click $TAB_EXIT
wait_for_control "visible=1 .* text=Mouse Move Event"
shot faces-full-exit >/dev/null
click $TAB_README
wait_for_control "Edit 0,0,389,173 visible=1"
readme=$(shot faces-full-readme)
check "the readme in the memo" 1 "$(has_text "$readme" 40 125 200 40)"
click 385 317
wait_closed

# B. "NoUserSetting" with a readme: only the "Readme" tab, selected.
settings "Only Readme" 'NoUserSetting=1' 'Author=Ann'
open_dialog "$saver" "Flash Saver Setting - Only Readme"
check "one tab, selected" "tabs=1 tab=0" "$(tabs_of)"
check "the readme page is shown" 1 "$(visible_of 'Edit 0,0,389,173')"
check "the options page is not" 0 "$(visible_of '17,15,244,98')"
shot faces-no-user-setting >/dev/null
click 385 317
wait_closed

# C. "NoUserSetting" without a readme: no tab at all, the empty readme page.
rm -f "$readme_dir/readme.txt"
settings "No Tabs" 'NoUserSetting=1'
open_dialog "$saver" "Flash Saver Setting - No Tabs"
check "no tab" "tabs=0 tab=-1" "$(tabs_of)"
check "the empty readme page is shown" 1 "$(visible_of 'Edit 0,0,389,173')"
shot faces-no-tabs >/dev/null
click 385 317
wait_closed

# D. "HideMaroviText", only an e-mail address, no web movie.
settings "Plain Face" 'HideMaroviText=1' 'Author=Ann' 'ScrEmail=ann@example.org' \
  '[Flash]' 'C:\movies\missing.swf=1'
open_dialog "$saver" "Flash Saver Setting - Plain Face"
plain=$(shot faces-hide-branding)
check "CaptionLabel hidden" 0 "$(has_text "$plain" 44 8 169 13)"
check "_Textmarovi hidden" 0 "$(has_text "$plain" 41 308 62 13)"
check "_TextWebsite hidden" 0 "$(has_text "$plain" 106 308 75 13)"
check "the author stays" 1 "$(has_text "$plain" 272 48 144 13)"
check "the e-mail address in the web-site line" 1 "$(has_text "$plain" 140 63 276 13)"
check "no download time without a web movie" 0 "$(visible_of '320,125')"
check "no download label either" 0 "$(has_text "$plain" 145 244 199 13)"
click 385 317
wait_closed

# E. Neither e-mail nor web site: the author takes the lower line.
settings "Author Only" 'Author=Ann Author'
open_dialog "$saver" "Flash Saver Setting - Author Only"
lower=$(shot faces-author-only)
check "nothing on the upper line" 0 "$(has_text "$lower" 272 48 144 13)"
check "the author on the lower line" 1 "$(has_text "$lower" 272 63 144 13)"

# Dragging the picture from (10, 100) to (40, 130) moves the window by 30 both ways.
xdotool mousemove $((DX + 10)) $((DY + 100)) mousedown 1 mousemove $((DX + 25)) $((DY + 115)) \
  mousemove $((DX + 40)) $((DY + 130)) mouseup 1
moved=$(driver wait-window "Flash Saver Setting - Author Only" 1000)
check "dragged by the picture" "window=$((DX + 30)),$((DY + 30)),442,342" "${moved%% *}"
DX=$((DX + 30)) DY=$((DY + 30))
click 385 317
wait_closed
finish
