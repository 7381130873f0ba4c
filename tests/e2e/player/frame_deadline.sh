#!/usr/bin/env bash
# Movies whose frames run long, on the running saver, whose engine plays each movie on a thread of
# its own. A movie whose second frame never ends ("stall": yellow, then a red frame whose script
# loops for ever) is abandoned at the frame deadline ("FlashFrameDeadline", 100 ms here): its first
# frame stays on screen, the red frame never shows, the watchdog sees the movie stalled and the
# next movie of the list (green) shows. A movie that keeps the engine at work most of the time
# ("busy": cyan and blue frames, each counting to a million) still shows its frames, and a key
# ends the saver at once, its window gone within a second. Movies whose scripts nest as deep as the
# engine allows do not bring the saver down.
source "$FS_E2E_LIB"
source "$(dirname "$0")/player_lib.sh"
for movie in stall.swf busy.swf; do
  [ -f "$FS_SAMPLES/$movie" ] || { echo "FAIL the test movie is missing: $FS_SAMPLES/$movie"; exit 1; }
done

YELLOW=255,255,0
CYAN=0,255,255

play() {
  local saver
  saver=$(new_player "$@")
  movie_to "$(dirname "$saver")" stall.swf busy.swf green.swf
  start_saver "$saver" /s
  wait_until 20 window_visible FlashFullscreenForm || echo "FAIL the player window did not appear"
}

# seen_red: the red of the stall movie's second frame is on the screen now.
seen_red() { screen_shows "$RED"; }

# ---- a frame that never ends ------------------------------------------------------------------
play "FlashFrameDeadline=100;FlashStopTime=2" stall.swf green.swf
check "stalled movie: its first frame shows" "yes" \
  "$([ "$(wait_colour 20 "$YELLOW")" != never ] && echo yes || echo no)"
stalled=$(screenshot stalled-first-frame)
check "stalled movie: the first frame covers the screen" "$YELLOW $YELLOW" \
  "$(pixel "$stalled" 2 2) $(pixel "$stalled" 1021 765)"
# While the watchdog counts its 2 s, the screen keeps the first frame: the second never finished.
red_seen=no
green_after=never
start=$(now_ms)
while [ $(($(now_ms) - start)) -lt 15000 ]; do
  if seen_red; then red_seen=yes; fi
  if screen_shows "$GREEN"; then green_after=$(($(now_ms) - start)); break; fi
  sleep 0.1
done
check "stalled movie: its never-ending frame is not shown" "no" "$red_seen"
check "stalled movie: the next movie shows" "yes" "$([ "$green_after" != never ] && echo yes || echo no)"
screenshot stalled-then-next >/dev/null
xdotool key space
check "stalled movie: a key ends the saver with exit code 0" "0" "$(wait_saver_exit 10)"

# ---- the deepest nesting scripts may reach ------------------------------------------------------
# Calls, withs, tries and native callbacks nested as deep as the engine allows run on the engine
# thread's own stack: the saver lives through both movies and the next one shows.
for deep in with-recursion-past-the-stack.swf nesting-mix-past-the-stack.swf; do
  play "FlashStopTime=1;FlashDownloadTime=2" "$(winpath "$FS_SOURCE/tests/fuzz/regressions/$deep")" green.swf
  check "$deep: the saver lives and the next movie shows" "yes" \
    "$([ "$(wait_colour 20 "$GREEN")" != never ] && saver_alive && echo yes || echo no)"
  xdotool key space
  check "$deep: a key ends the saver with exit code 0" "0" "$(wait_saver_exit 10)"
done

# ---- an engine at work all the time ------------------------------------------------------------
play "FlashFrameDeadline=5000" busy.swf
check "busy movie: its frames show" "yes" "$([ "$(wait_colour 20 "$CYAN")" != never ] && echo yes || echo no)"
check "busy movie: and its next frames" "yes" "$([ "$(wait_colour 20 "$BLUE")" != never ] && echo yes || echo no)"
screenshot busy-movie >/dev/null
pressed=$(now_ms)
xdotool key space
gone=never
while [ $(($(now_ms) - pressed)) -lt 10000 ]; do
  if ! window_visible FlashFullscreenForm; then gone=$(($(now_ms) - pressed)); break; fi
  sleep 0.05
done
echo "busy movie: the window was gone $gone ms after the key"
check "busy movie: the window is gone within a second of the key" "yes" \
  "$([ "$gone" != never ] && [ "$gone" -le 1000 ] && echo yes || echo "no ($gone ms)")"
check "busy movie: the saver ends with exit code 0" "0" "$(wait_saver_exit 10)"
finish
