#!/usr/bin/env bash
# A movie only scripts move plays full screen in the built-in engine: a clock made from Date in a
# text field bound to the timeline variable "time", and five clips attached from an exported
# symbol that bob under their own onEnterFrame handlers. The clock shows digits (not the field's
# "--:--:--" placeholder, whose dashes the movie's font lacks) and changes within two seconds; the
# clips move. A key ends the saver.
source "$FS_E2E_LIB"
source "$(dirname "$0")/player_lib.sh"
[ -f "$FS_SAMPLES/clock.swf" ] || { echo "FAIL the clock movie is missing: $FS_SAMPLES"; exit 1; }

# The 640 x 480 stage fills the 1024 x 768 screen at 1.6 times: the field (40,60 - 600,160 on the
# stage) and the band the clips move in (below 200).
CLOCK=896x160+64+96
CLIPS=1024x448+0+320

# region_dump PNG GEOMETRY: the raw pixels of part of a picture.
region_dump() { convert "$1" -crop "$2" +repage rgb:-; }
# clock_ink PNG: how many pixels of the clock's region show the digits' yellow.
clock_ink() {
  convert "$1" -crop "$CLOCK" +repage -fuzz 25% -fill black +opaque 'rgb(255,220,80)' \
    -fill white -opaque 'rgb(255,220,80)' -colorspace Gray -format '%[fx:round(mean*w*h)]' info:
}
# The two colons alone come to about 1,000 pixels; six digits to many thousands more.
shows_digits() { local shot; shot=$(screenshot .digits) && [ "$(clock_ink "$shot")" -gt 6000 ]; }
clock_changed_since() {
  local shot; shot=$(screenshot .now)
  ! cmp -s <(region_dump "$1" "$CLOCK") <(region_dump "$shot" "$CLOCK")
}

saver=$(new_player "" clock.swf)
movie_to "$(dirname "$saver")" clock.swf
start_saver "$saver" /s
wait_until 20 window_visible FlashFullscreenForm || echo "FAIL the player window did not appear"
wait_until 20 shows_digits || echo "FAIL the clock never showed digits"

first=$(screenshot clock-1)
check "the clock shows digits" "yes" "$([ "$(clock_ink "$first")" -gt 6000 ] && echo yes || echo "no ($(clock_ink "$first") pixels)")"
check "the clock changes within two seconds" "changed" \
  "$(wait_until 2 clock_changed_since "$first" && echo changed || echo "the same")"
second=$(screenshot clock-2)
check "the second picture still shows digits" "yes" "$([ "$(clock_ink "$second")" -gt 6000 ] && echo yes || echo no)"
check "the clips moved between the pictures" "moved" \
  "$(cmp -s <(region_dump "$first" "$CLIPS") <(region_dump "$second" "$CLIPS") && echo "stood still" || echo moved)"
check "the movie's backdrop shows" "16,24,48" "$(pixel "$first" 10 300)"

xdotool key space
check "a key ends the saver with exit code 0" "0" "$(wait_saver_exit 10)"
finish
