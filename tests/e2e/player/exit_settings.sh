#!/usr/bin/env bash
# The exit settings on the running saver: "MouseMove" (six pointer moves are tolerated, the seventh
# ends it), the defaults (moves are ignored, a click ends it), "OnlyEscKeyExit" (only Esc ends it,
# also with Alt), "ShowCursor" (the mouse never ends it, any key does), and a refused password (the saver goes on playing; the host's check saw the player window
# as its parent). Runs in a prefix of its own whose system folder holds the PASSWORD.CPL double,
# because the last case turns the password on for the whole prefix.
if [ -z "${FS_IN_PASSWORD_PREFIX:-}" ]; then
  export FS_IN_PASSWORD_PREFIX=1
  exec "$FS_SOURCE/tests/doubles/password/with-password-doubles" \
    "$FS_BINARY/tests/doubles/password" bash "$0" "$@"
fi
source "$FS_E2E_LIB"
source "$(dirname "$0")/player_lib.sh"

# start_red SETTINGS: the saver playing the red movie with these "Set" lines; the pointer rests
# away from where the tests move it.
start_red() {
  local saver
  saver=$(new_player "$1" red.swf)
  movie_to "$(dirname "$saver")" red.swf
  xdotool mousemove 50 50
  start_saver "$saver" /s
  wait_until 20 window_visible FlashFullscreenForm || echo "FAIL the player window did not appear"
  check "the red movie plays ($1)" "yes" "$([ "$(wait_colour 20 "$RED")" != never ] && echo yes || echo no)"
}

# move_burst COUNT: COUNT pointer moves, each to a new place, 120 ms apart, so that each one is
# taken from the queue as a message of its own (moves queued back to back are merged into one).
# Sets BURST_START and BURST_MS (when it started, how long it took).
move_burst() {
  local args=() i
  for ((i = 0; i < $1; i++)); do args+=(mousemove $((300 + 40 * (i % 2) + i)) 300 sleep 0.12); done
  BURST_START=$(now_ms)
  xdotool "${args[@]}"
  BURST_MS=$(($(now_ms) - BURST_START))
}

# sleep_until MS: waits until the clock (now_ms) reaches MS.
sleep_until() {
  local left=$(($1 - $(now_ms)))
  [ "$left" -le 0 ] || sleep "$(awk "BEGIN{print $left / 1000}")"
}

# ---- "MouseMove" on: the budget of six moves --------------------------------------------------
# MouseTimer refills the budget to six every 2 s, at a phase the test cannot see. A refill inside a
# burst only raises the budget, so "six moves do not end it" holds whatever the phase. For "seven
# end it" a refill inside the burst of seven would hide the seventh move; then a second burst is
# made, started 2 s + the first burst's length after the first began: the refill that fell inside
# the first burst is followed by exactly one more before the second burst (so it starts on a full
# budget), and the one after comes 4 s after a moment inside the first burst, later than the end
# of the second (bursts take under a second). The second burst thus has no refill inside: seven
# moves in it must end the saver.
start_red "MouseMove=1"
# The window appearing under the pointer may itself count as a move; after one refill period the
# budget is full for certain. Nothing shows the refill, so this one wait is by the clock.
sleep 2.2
move_burst 6
check "six moves leave the saver running" "running" "$(stays_running 2)"
# The next refill after the six moves has come by 2 s after their end: six more are tolerated again.
sleep_until $((BURST_START + BURST_MS + 2100))
move_burst 6
check "six more moves after a refill leave it running" "running" "$(stays_running 2)"
sleep_until $((BURST_START + BURST_MS + 2100))
move_burst 7
first_start=$BURST_START first_ms=$BURST_MS
if [ "$(stays_running 2)" = running ]; then
  echo "note: a refill fell inside the first burst of seven; a second burst between two refills"
  check "a burst takes under a second" "yes" "$([ "$first_ms" -lt 900 ] && echo yes || echo "no ($first_ms ms)")"
  sleep_until $((first_start + 2000 + first_ms + 100))
  move_burst 7
fi
check "seven moves between two refills end the saver with exit code 0" "0" "$(wait_saver_exit 5)"

# ---- inputs each setting ignores, and the one that ends the saver --------------------------------
# act ACTION...: "key:NAME" presses a key, "click:N" clicks button N, "moves" makes ten moves.
act() {
  local action
  for action in "$@"; do
    case $action in
      key:*) xdotool key "${action#key:}" ;;
      click:*) xdotool click "${action#click:}" ;;
      moves) move_burst 10 ;;
    esac
  done
}
# name | "Set" lines | ignored inputs | the input that ends it
input_cases=(
  "default settings||moves|click:3"
  "OnlyEscKeyExit|OnlyEscKeyExit=1;MouseMove=1|key:a click:1 click:3 moves|key:Escape"
  "OnlyEscKeyExit, Alt+Esc|OnlyEscKeyExit=1|key:a|key:alt+Escape"
  "ShowCursor|ShowCursor=1;MouseMove=1;MousePress=1;KeyboardPress=0|moves click:1 click:3|key:b"
)
for row in "${input_cases[@]}"; do
  IFS='|' read -r name settings ignored ending <<<"$row"
  start_red "$settings"
  # shellcheck disable=SC2086
  act $ignored
  check "$name: $ignored leave the saver running" "running" "$(stays_running 2)"
  check "$name: the movie still shows" "$RED" "$(screen_pixel "$PROBE_X" "$PROBE_Y")"
  act "$ending"
  check "$name: $ending ends the saver with exit code 0" "0" "$(wait_saver_exit 5)"
done

# ---- a refused password: the saver goes on playing --------------------------------------------
/usr/lib/wine/wine64 reg add 'HKCU\Control Panel\Desktop' /v ScreenSaveUsePassword /t REG_DWORD /d 1 /f >/dev/null 2>&1
log="$FS_ARTIFACTS/password-double.log"
rm -f "$log"
FS_DOUBLE_LOG=$(winpath "$log") FS_DOUBLE_VERIFY_ANSWER=0
export FS_DOUBLE_LOG FS_DOUBLE_VERIFY_ANSWER
saver=$(new_player "" sample.swf)
movie_to "$(dirname "$saver")" sample.swf
start_saver "$saver" /s
wait_until 20 window_visible FlashFullscreenForm || echo "FAIL the player window did not appear"
not_black() { [ "$(screen_pixel "$PROBE_X" 700)" != "$BLACK" ]; }
wait_until 20 not_black || echo "FAIL the movie never showed"
player=$(driver window-handle FlashFullscreenForm)
checks_made() {
  if [ -f "$log" ]; then tr -d '\r' < "$log" | grep -c '^VerifyScreenSavePwd' || true; else echo 0; fi
}
checks_reach() { [ "$(checks_made)" -ge "$1" ]; }
xdotool key space
wait_until 10 checks_reach 1 || true
check "a key asks the host's password check once" "1" "$(checks_made)"
check "the check's parent is the player window" "VerifyScreenSavePwd ${player#handle=}" \
  "$(tr -d '\r' < "$log" 2>/dev/null | head -1)"
check "after the refusal the saver still runs" "running" "$(stays_running 2)"
before=$(screenshot refused-password-1)
changed() { ! cmp -s <(pixel_dump "$before") <(pixel_dump "$(screenshot refused-password-2)"); }
check "after the refusal the movie still moves" "yes" "$(wait_until 5 changed && echo yes || echo no)"
xdotool click 1
wait_until 10 checks_reach 2 || true
check "the next click makes a new attempt" "2" "$(checks_made)"
check "after the second refusal the saver still runs" "running" "$(stays_running 2)"
stop_saver
finish
