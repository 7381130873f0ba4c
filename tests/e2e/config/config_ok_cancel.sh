#!/usr/bin/env bash
# OK writes the whole settings file with exactly the values on the controls; Enter presses OK;
# Cancel, Alt+F4 and Esc write nothing.
source "$FS_E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/dialog.sh"
dir=$(new_saver_dir)
saver=$(install_saver "$dir" "Sunset Movies")
ini="$dir/Sunset Movies.002"
title="Flash Saver Setting - Sunset"
printf '%s\r\n' '[Set]' 'ScrName=Sunset' 'Author=Ann' 'Website=http://example.org' \
  'FlashRandom=0' 'FlashSize=0' 'FlashQuality=1' 'FlashColor=0' 'FlashDownloadTime=20' \
  'FlashMute=0' 'MouseMove=0' 'MousePress=1' 'KeyboardPress=1' 'ShowCursor=0' \
  'OnlyEscKeyExit=0' 'FlashStopTime=33' 'CustomKey=kept' '[Flash]' \
  'http://example.org/movie.swf=1' '[Other]' 'x=y' >"$ini"

# 1. Enter, with nothing changed: the file is written in full, every value as it was.
open_dialog "$saver" "$title" /c
shot ok-before-enter >/dev/null
keys Return
wait_closed
check "Enter presses OK and the program ends" 0 "$CLOSED_RC"
for kv in FlashRandom=0 FlashSize=0 FlashQuality=1 FlashColor=0 FlashDownloadTime=20 FlashMute=0 \
    MouseMove=0 MousePress=1 KeyboardPress=1 ShowCursor=0 OnlyEscKeyExit=0 FlashStopTime=33 \
    CustomKey=kept ScrName=Sunset x=y; do
  check "after Enter: $kv" 1 "$(tr -d '\r' <"$ini" | grep -cx -- "$kv")"
done
cp "$ini" "$dir/after-enter.002"

# 2. Every control changed, then OK.
open_dialog "$saver" "$title"
# The boxes by keyboard, in their tab order: the focus starts in Flash Quality.
keys End                                        # Flash Quality: "Auto High"
wait_for_control "118,43,100,21 .* selection=3"
keys Tab End                                    # Flash Size: "Original"
wait_for_control "118,20,100,21 .* selection=2"
keys Tab r                                      # Background Color: "Red"
wait_for_control "118,66,100,22 .* selection=9"
click 330 194                                   # Shuffle
wait_for_control "checked=1 text=Shuffle"
click 365 251; keys End BackSpace BackSpace BackSpace 3 4 5   # download time
click 66 251                                    # Mute Sound
wait_for_control "checked=1 text=Mute Sound"
click $TAB_EXIT
wait_for_control "visible=1 enabled=1 checked=0 text=Mouse Move Event"
click 78 156; click 78 180; click 78 204        # Mouse Move on, Mouse Press off, Keyboard off
wait_for_control "checked=0 text=Keyboard Button Press"
click 70 239; click 70 260                      # Show cursor on, Esc only on
wait_for_control "checked=1 text=Exit only when press ESC key"
check "the three boxes are disabled" "0 0 0" \
  "$(controls | grep -E 'text=(Mouse Move Event|Mouse Button Press|Keyboard Button Press)' | sed 's/.*enabled=\([01]\).*/\1/' | xargs)"
shot ok-changed-exit-page >/dev/null
click 301 317                                   # OK
wait_closed
check "OK ends the program" 0 "$CLOSED_RC"
sed -e 's/^FlashRandom=0/FlashRandom=1/' -e 's/^FlashSize=0/FlashSize=2/' \
  -e 's/^FlashQuality=1/FlashQuality=3/' -e 's/^FlashColor=0/FlashColor=255/' \
  -e 's/^FlashDownloadTime=20/FlashDownloadTime=345/' -e 's/^FlashMute=0/FlashMute=1/' \
  -e 's/^MouseMove=0/MouseMove=1/' -e 's/^MousePress=1/MousePress=0/' \
  -e 's/^KeyboardPress=1/KeyboardPress=0/' -e 's/^ShowCursor=0/ShowCursor=1/' \
  -e 's/^OnlyEscKeyExit=0/OnlyEscKeyExit=1/' "$dir/after-enter.002" >"$dir/expected.002"
if cmp -s "$dir/expected.002" "$ini"; then
  check "OK writes exactly the changed values" same same
else
  diff <(tr -d '\r' <"$dir/expected.002") <(tr -d '\r' <"$ini") || true
  check "OK writes exactly the changed values" same different
fi
cp "$ini" "$dir/after-ok.002"

# 3. Changes, then Cancel; changes, then Alt+F4; Esc: nothing is written.
open_dialog "$saver" "$title"
click 330 166; click 66 251                     # Normalize, Mute off
wait_for_control "checked=0 text=Mute Sound"
click 385 317
wait_closed
check "Cancel ends the program" 0 "$CLOSED_RC"
check "Cancel writes nothing" same "$(cmp -s "$dir/after-ok.002" "$ini" && echo same || echo changed)"

open_dialog "$saver" "$title"
click 66 251
wait_for_control "checked=0 text=Mute Sound"
keys alt+F4
wait_closed
check "Alt+F4 ends the program" 0 "$CLOSED_RC"
check "Alt+F4 writes nothing" same "$(cmp -s "$dir/after-ok.002" "$ini" && echo same || echo changed)"

open_dialog "$saver" "$title"
keys Escape
click 66 251                                    # a later click still reaches the dialog
wait_for_control "checked=0 text=Mute Sound"
check "Esc leaves the dialog open" "gone=0" "$(driver wait-gone "$title" 300 || true)"
keys alt+c                                      # the access key of "&Cancel"
wait_closed
check "then Alt+C (Cancel) ends it" 0 "$CLOSED_RC"
check "nothing written" same "$(cmp -s "$dir/after-ok.002" "$ini" && echo same || echo changed)"
finish
