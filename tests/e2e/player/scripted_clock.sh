#!/usr/bin/env bash
# A movie only scripts move plays full screen in the built-in engine: a clock made from Date in a
# text field bound to the timeline variable "time", and five clips attached from an exported
# symbol that bob under their own onEnterFrame handlers. The clock shows digits (not the field's
# "--:--:--" placeholder, whose dashes the movie's font lacks), reads as the local time of day, and
# changes within two seconds; the clips move; the caption above the clock, in a device font, is
# drawn with the system's fonts. A key ends the saver.
source "$FS_E2E_LIB"
source "$(dirname "$0")/player_lib.sh"
[ -f "$FS_SAMPLES/clock.swf" ] || { echo "FAIL the clock movie is missing: $FS_SAMPLES"; exit 1; }

# The 640 x 480 stage fills the 1024 x 768 screen at 1.6 times: the field (40,60 - 600,160 on the
# stage) and the band the clips move in (below 200).
CLOCK=896x160+64+96
CLIPS=1024x448+0+320
CAPTION=896x64+64+19  # "Scripted Clock" in _sans above the clock (40,12 - 600,52 on the stage)

# region_dump PNG GEOMETRY: the raw pixels of part of a picture.
region_dump() { convert "$1" -crop "$2" +repage rgb:-; }
# clock_ink PNG: how many pixels of the clock's region show the digits' yellow.
clock_ink() {
  convert "$1" -crop "$CLOCK" +repage -fuzz 25% -fill black +opaque 'rgb(255,220,80)' \
    -fill white -opaque 'rgb(255,220,80)' -colorspace Gray -format '%[fx:round(mean*w*h)]' info:
}
# caption_ink PNG: how many pixels of the caption's region are white.
caption_ink() {
  convert "$1" -crop "$CAPTION" +repage -fuzz 20% -fill black +opaque white -fill white -opaque white \
    -colorspace Gray -format '%[fx:round(mean*w*h)]' info:
}
# The two colons alone come to about 1,000 pixels; six digits to many thousands more.
shows_digits() { local shot; shot=$(screenshot .digits) && [ "$(clock_ink "$shot")" -gt 6000 ]; }
# clock_reads PNG: the time the clock shows, read cell by cell: the text is centred in the field,
# so it starts 80 stage pixels from the left, its glyphs' tops 62 from the top, each character
# six cells of 10 stage pixels wide, each glyph five cells by seven.
clock_reads() {
  convert "$1" -depth 8 rgb:- | python3 -c '
import sys
data = sys.stdin.buffer.read(); width = 1024
glyphs = {
  "0": "01110100011001110101110011000101110", "1": "00100011000010000100001000010001110",
  "2": "01110100010000100010001000100011111", "3": "11110000010000101110000010000111110",
  "4": "00010001100101010010111110001000010", "5": "11111100001111000001000011000101110",
  "6": "00110010001000011110100011000101110", "7": "11111000010001000100010000100001000",
  "8": "01110100011000101110100011000101110", "9": "01110100011000101111000010001001100",
  ":": "00000001000010000000001000010000000"}
def ink(x, y):
  i = (int(y) * width + int(x)) * 3
  r, g, b = data[i], data[i + 1], data[i + 2]
  return r > 180 and g > 150 and b < 150
out = ""
for k in range(8):
  cells = "".join("1" if ink(1.6 * (80 + 60 * k + 10 * c + 5), 1.6 * (62 + 10 * r + 5)) else "0"
                  for r in range(7) for c in range(5))
  out += next((ch for ch, bits in glyphs.items() if bits == cells), "?")
print(out)'
}
# seconds_apart HH:MM:SS HH:MM:SS: how far apart two times of day are.
seconds_apart() {
  python3 -c 'import sys
def s(t): h, m, x = map(int, t.split(":")); return h * 3600 + m * 60 + x
d = abs(s(sys.argv[1]) - s(sys.argv[2])) % 86400; print(min(d, 86400 - d))' "$1" "$2"
}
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
taken=$(date +%H:%M:%S)
shown=$(clock_reads "$first")
check "the clock reads as a time of day" "yes" "$([[ "$shown" =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] && echo yes || echo "no ($shown)")"
if [[ "$shown" =~ ^[0-9:]+$ ]] && [ ${#shown} -eq 8 ]; then
  check "the clock shows the local time (within 2 s)" "yes" \
    "$([ "$(seconds_apart "$shown" "$taken")" -le 2 ] && echo yes || echo "no ($shown at $taken)")"
fi
check "the clock shows digits" "yes" "$([ "$(clock_ink "$first")" -gt 6000 ] && echo yes || echo "no ($(clock_ink "$first") pixels)")"
check "the clock changes within two seconds" "changed" \
  "$(wait_until 2 clock_changed_since "$first" && echo changed || echo "the same")"
second=$(screenshot clock-2)
check "the second picture still shows digits" "yes" "$([ "$(clock_ink "$second")" -gt 6000 ] && echo yes || echo no)"
check "the clips moved between the pictures" "moved" \
  "$(cmp -s <(region_dump "$first" "$CLIPS") <(region_dump "$second" "$CLIPS") && echo "stood still" || echo moved)"
check "the movie's backdrop shows" "16,24,48" "$(pixel "$first" 10 300)"
# Device text is drawn with the system's fonts (through GDI): the caption shows.
check "the caption in the system's sans-serif face shows" "yes" \
  "$([ "$(caption_ink "$first")" -gt 400 ] && echo yes || echo "no ($(caption_ink "$first") pixels)")"

xdotool key space
check "a key ends the saver with exit code 0" "0" "$(wait_saver_exit 10)"
finish
