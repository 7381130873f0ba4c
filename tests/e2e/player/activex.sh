#!/usr/bin/env bash
# The installed Flash ActiveX control, in a prefix of its own: first with no control registered,
# where a build without the engine control shows the "Error" message and "No" closes the player;
# then with a stand-in registered for the Flash class id, which records what it is given: the
# properties written after creation are those of the settings, in order, the control got the
# button-down message, the screen shows the stand-in's colour, and the click that ends the saver
# does not reach the control (with "ShowCursor" on, a click does reach it); keys that are no exit
# input reach the control untouched.
if [ -z "${FS_IN_ACTIVEX_PREFIX:-}" ]; then
  export FS_IN_ACTIVEX_PREFIX=1
  base=$(dirname "${WINEPREFIX:?run inside scripts/with-wine}")
  own=$(mktemp -d "$base/activex-prefix.XXXXXX")
  export WINEPREFIX="$own/wine" WINEARCH=win64 WINEDEBUG=-all
  cleanup() { /usr/lib/wine/wineserver -k >/dev/null 2>&1; rm -rf "$own"; }
  trap cleanup EXIT
  trap 'exit 130' INT TERM
  "$FS_SOURCE/scripts/wine-prefix-init" "$own/wineboot.log" \
    || { echo "FAIL wineboot failed"; cat "$own/wineboot.log"; exit 1; }
  bash ${FS_TRACE:+-x} "$0" "$@"
  exit $?
fi
source "$FS_E2E_LIB"
source "$(dirname "$0")/player_lib.sh"
clsid='{D27CDB6E-AE6D-11CF-96B8-444553540000}'

# ---- no control registered, no engine control: the failure message -----------------------------
saver=$(new_player "" red.swf)
dir=$(dirname "$saver")
movie_to "$dir" red.swf
cp "$FS_BINARY/tests/FlashSaverNoEngine.scr" "$saver"
start_saver "$saver" /s
wait_until 20 window_visible Error || echo "FAIL the failure message did not appear"
failure=$(screenshot flash-failed)
facts=$(driver controls Error)
printf "%s\n" "$facts" > "$FS_ARTIFACTS/flash-failed-controls.txt"
# (The driver shows the first 60 characters of a text.)
for want in "Static .* visible=1 .*text=Playing Flash failed, Please install Shockware Flash firstly" \
            "Button .* visible=1 .*text=&Yes$" "Button .* visible=1 .*text=&No$"; do
  check "the failure message shows: $want" "yes" "$(grep -qE "^0 $want" <<<"$facts" && echo yes || echo no)"
done
check "the message waits for an answer" "running" "$(stays_running 2)"
check "the message is still shown" "yes" "$(window_visible Error && echo yes || echo no)"
xdotool key n
check "answering No ends the saver with exit code 0" "0" "$(wait_saver_exit 10)"
check "no window of the saver is left" "gone=1" "$(driver wait-gone FlashFullscreenForm 5000)"
echo "failure message picture: $failure"

# ---- the stand-in control registered -------------------------------------------------------------
key="HKCR\\CLSID\\$clsid\\InprocServer32"
"$WINE" reg add "$key" /ve /d "$(winpath "$FS_BINARY/tests/FlashDouble.dll")" /f >/dev/null 2>&1
"$WINE" reg add "$key" /v ThreadingModel /d Apartment /f >/dev/null 2>&1
/usr/lib/wine/wineserver -w

# name | "Set" lines | BackgroundColor written | Quality | ScaleMode line ("" for none) | screen
cases=(
  "brown, best quality, exact fit|FlashColor=3368601;FlashQuality=3;FlashSize=1|10053171|3|put ScaleMode 2|153,102,51"
  "green, low quality, original size|FlashColor=65280;FlashQuality=0;FlashSize=2|65280|0|put ScaleMode 3|0,255,0"
  "blue with a high byte, unknown size|FlashColor=318701568;FlashQuality=1;FlashSize=7|255|1||0,0,255"
)
log="$FS_ARTIFACTS/flash-double.log"
FS_FLASH_DOUBLE_LOG=$(winpath "$log")
export FS_FLASH_DOUBLE_LOG
movie_written() { [ -f "$log" ] && grep -q '^put Movie' "$log"; }
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name settings colour quality scale screen <<<"$row"
  n=$((n + 1))
  rm -f "$log"
  saver=$(new_player "$settings" red.swf)
  dir=$(dirname "$saver")
  movie_to "$dir" red.swf
  start_saver "$saver" /s
  wait_until 20 movie_written || echo "FAIL $name: no movie was given to the control"
  expected=(created activated WM_LBUTTONDOWN "put BackgroundColor $colour" "put Quality $quality"
            "put AlignMode 0")
  [ -z "$scale" ] || expected+=("$scale")
  expected+=("put Movie $(winpath "$dir")\\red.swf")
  check "$name: what the control was given, in order" "$(printf '%s|' "${expected[@]}")" \
    "$(tr -d '\r' < "$log" | head -n "${#expected[@]}" | paste -sd'|')|"
  check "$name: the screen shows the control's colour" "yes" \
    "$(wait_until 10 screen_shows "$screen" && echo yes || echo "no ($(screen_pixel "$PROBE_X" "$PROBE_Y"))")"
  screenshot "activex-$n" >/dev/null
  xdotool click 1
  check "$name: the click ends the saver with exit code 0" "0" "$(wait_saver_exit 10)"
  check "$name: the click did not reach the control" "1" "$(grep -c '^WM_LBUTTONDOWN' "$log")"
  check "$name: the control was closed" "yes" "$(grep -q '^Close' "$log" && echo yes || echo no)"
done

# With "ShowCursor" a click is no exit input: it reaches the control untouched.
rm -f "$log"
saver=$(new_player "ShowCursor=1" red.swf)
movie_to "$(dirname "$saver")" red.swf
start_saver "$saver" /s
wait_until 20 movie_written || echo "FAIL ShowCursor: no movie was given to the control"
xdotool click 1
clicks_reach_2() { [ "$(grep -c '^WM_LBUTTONDOWN' "$log")" -ge 2 ]; }
check "ShowCursor: the click reaches the control" "yes" "$(wait_until 5 clicks_reach_2 && echo yes || echo no)"
check "ShowCursor: the saver goes on" "running" "$(saver_alive && echo running || echo ended)"
xdotool key space
check "ShowCursor: a key ends the saver with exit code 0" "0" "$(wait_saver_exit 10)"

# Keys reach the control untouched: with "OnlyEscKeyExit" they are no exit input, and the player is
# no dialog, so Tab, the arrow keys and Enter arrive at the control as pressed; Esc still ends it.
rm -f "$log"
saver=$(new_player "OnlyEscKeyExit=1" red.swf)
movie_to "$(dirname "$saver")" red.swf
start_saver "$saver" /s
wait_until 20 movie_written || echo "FAIL keys: no movie was given to the control"
keys_sent="Tab Left Right Up Down Return a"
xdotool key $keys_sent
keys_arrived() { [ "$(grep -c '^WM_KEYDOWN' "$log")" -ge 7 ]; }
wait_until 5 keys_arrived || true
check "keys: Tab, the arrows, Enter and a letter reach the control as pressed" "9|37|39|38|40|13|65|" \
  "$(grep '^WM_KEYDOWN' "$log" | tr -d '\r' | cut -d' ' -f2 | paste -sd'|')|"
check "keys: the saver goes on" "running" "$(saver_alive && echo running || echo ended)"
xdotool key Escape
check "keys: Esc ends the saver with exit code 0" "0" "$(wait_saver_exit 10)"
finish
