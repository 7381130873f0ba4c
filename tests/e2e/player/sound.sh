#!/usr/bin/env bash
# The built-in engine's sound reaches the wave-out device: under an ALSA configuration that writes
# the default device to a file, the saver playing a movie whose stream is a 440 Hz sine at half
# level leaves that sine in the file; with "FlashMute" set, the file stays silent (or is never
# written) while the movie plays on. The movie turns from green to blue after 2.5 s: it keeps its
# pace although Wine's null device takes sound faster than it plays. A key ends the saver.
source "$FS_E2E_LIB"
source "$(dirname "$0")/player_lib.sh"
[ -f "$FS_SAMPLES/sine-stream.swf" ] || { echo "FAIL the sine movie is missing: $FS_SAMPLES"; exit 1; }

# The level (0..1) of the tone at HZ in the left channel of a raw 44.1 kHz stereo 16-bit file, over
# one second starting half a second after the first sound; "none" when the file holds no sound.
tone_level() {
  python3 - "$1" "$2" <<'PY'
import math, os, struct, sys
path, hz = sys.argv[1], float(sys.argv[2])
data = open(path, "rb").read() if os.path.exists(path) else b""
n = len(data) // 4
left = struct.unpack("<%dh" % (n * 2), data[: n * 4])[0::2] if n else ()
first = next((i for i, v in enumerate(left) if abs(v) > 300), None)
if first is None:
    print("none"); sys.exit()
start, count = first + 22050, 44100
window = left[start : start + count]
if len(window) < count:
    print("short"); sys.exit()
w = 2 * math.pi * hz / 44100; c = 2 * math.cos(w); s1 = s2 = 0.0
for v in window:
    s1, s2 = v / 32768.0 + c * s1 - s2, s1
print("%.2f" % (2 * math.sqrt(max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / count))
PY
}

# play_captured MUTE RAW: runs the saver on the sine movie with FlashMute=MUTE, the default sound
# device written to RAW; waits for the movie, for it to turn blue, and for two seconds of sound (or, muted, for the
# time two seconds of sound would take to reach the file), then ends it with a key. Prints the exit code.
play_captured() {
  local mute=$1 raw=$2 home saver
  rm -f "$raw"  # the artifacts folder keeps the last run's
  home=$(mktemp -d "$FS_ARTIFACTS/home.XXXXXX")
  printf 'pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' "$raw" > "$home/.asoundrc"
  saver=$(new_player "FlashMute=$mute" sine-stream.swf)
  movie_to "$(dirname "$saver")" sine-stream.swf
  local old_home=$HOME old_overrides=$WINEDLLOVERRIDES
  # No pulse server runs here: Wine's ALSA driver takes the sound, with this HOME's configuration.
  export HOME=$home WINEDLLOVERRIDES="mscoree,mshtml=;winepulse.drv=d"
  start_saver "$saver" /s
  export HOME=$old_home WINEDLLOVERRIDES=$old_overrides
  if ! wait_until 20 window_visible FlashFullscreenForm; then
    echo "FAIL the player window did not appear" >&2
    # What became of the saver, for the run's log.
    echo "the saver $(saver_alive && echo "still runs" || echo "ended with code $(cat "$SAVER_RC_FILE" 2>/dev/null)")" >&2
  fi
  wait_until 20 screen_shows "$GREEN" || echo "FAIL the movie never showed" >&2
  local shown; shown=$(now_ms)
  screenshot "playing-mute-$mute" >/dev/null
  local turned; turned=$(wait_colour 10 "$BLUE")
  [ "$turned" = never ] || turned=$(( $(now_ms) - shown ))
  echo "turned blue after $turned ms" >&2
  screenshot "turned-blue-mute-$mute" >/dev/null
  check "the movie turns blue after about 2.5 s (mute $mute)" "yes" \
    "$([ "$turned" != never ] && [ "$turned" -ge 1800 ] && [ "$turned" -le 4500 ] && echo yes || echo "no ($turned ms)")" >&2
  two_seconds() { [ -f "$raw" ] && [ "$(stat -c %s "$raw")" -ge $((2 * 176400)) ]; }
  local began; began=$(now_ms)
  if ! wait_until 8 two_seconds && [ "$mute" = 0 ]; then echo "FAIL two seconds of sound never reached the device" >&2; fi
  echo "sound after $(( $(now_ms) - began )) ms: $(stat -c %s "$raw" 2>/dev/null || echo 0) bytes" >&2
  check "the movie still plays (mute $mute)" "yes" "$(saver_alive && echo yes || echo no)" >&2
  xdotool key space
  wait_saver_exit 10
}

raw="$FS_ARTIFACTS/sound.raw"
code=$(play_captured 0 "$raw")
check "a key ends the saver with exit code 0" "0" "$code"
check "the sine reaches the device at its level (440 Hz, 0.50)" "yes" \
  "$(level=$(tone_level "$raw" 440); awk -v l="$level" 'BEGIN{print (l+0 > 0.45 && l+0 < 0.55) ? "yes" : "no (" l ")"}')"
check "nothing but the sine (550 Hz)" "yes" \
  "$(level=$(tone_level "$raw" 550); awk -v l="$level" 'BEGIN{print (l+0 < 0.02) ? "yes" : "no (" l ")"}')"

muted="$FS_ARTIFACTS/muted.raw"
code=$(play_captured 1 "$muted")
check "muted, a key ends the saver with exit code 0" "0" "$code"
check "muted, the device gets no sound" "none" "$(tone_level "$muted" 440)"
finish
