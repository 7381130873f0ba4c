# Helpers of the configuration dialog's end-to-end tests (sourced after lib.sh).

# open_dialog SAVER TITLE [ARGS...]: starts the saver and waits for the dialog. Sets DIALOG_PID,
# DIALOG_TITLE, and DX, DY (the screen position of the dialog's client area).
open_dialog() {
  local saver=$1
  DIALOG_TITLE=$2
  shift 2
  "$WINE" "$saver" "$@" >/dev/null 2>&1 &
  DIALOG_PID=$!
  local info client
  info=$(driver wait-window "$DIALOG_TITLE" 30000) || { echo "FAIL no dialog '$DIALOG_TITLE'"; return 1; }
  client=$(sed -n 's/.*client=\([^ ]*\).*/\1/p' <<<"$info")
  IFS=, read -r DX DY _ _ <<<"$client"
  DIALOG_INFO=$info
}

# click X Y: a left click at the dialog's client position (X, Y).
click() { xdotool mousemove $((DX + $1)) $((DY + $2)) click 1; }

# keys KEY...: key presses (xdotool names) to the focused window.
keys() { xdotool key --delay 60 "$@"; }

# controls: the driver's list of the dialog's windowed controls.
controls() { driver controls "$DIALOG_TITLE"; }

# control_line PATTERN: the first line of the control list matching PATTERN.
control_line() { controls | grep -m1 -- "$1"; }

# wait_for_control PATTERN: waits (at most 10 s) until a line of the control list matches.
wait_for_control() {
  local end=$((SECONDS + 10))
  until controls | grep -q -- "$1"; do
    [ "$SECONDS" -lt "$end" ] || { echo "FAIL waiting for a control like '$1'"; return 1; }
    sleep 0.1
  done
}

# wait_closed: waits for the dialog to go and the program to end; sets CLOSED_RC to its exit
# code ("timeout" when it did not end).
wait_closed() {
  driver wait-gone "$DIALOG_TITLE" 10000 >/dev/null || true
  local end=$((SECONDS + 10))
  while kill -0 "$DIALOG_PID" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || { kill "$DIALOG_PID"; CLOSED_RC=timeout; return; }
    sleep 0.1
  done
  CLOSED_RC=0
  wait "$DIALOG_PID" || CLOSED_RC=$?
}

# shot NAME: a screenshot of the dialog alone.
shot() {
  local full
  full=$(screenshot "$1-screen")
  convert "$full" -crop "442x342+$DX+$DY" +repage "$FS_ARTIFACTS/$1.png"
  printf '%s' "$FS_ARTIFACTS/$1.png"
}

# Positions in the dialog's client area: the tabs, and a control's centre from its place in the
# tables (sheet origin inside the page control as the driver reports it).
TAB_OPTIONS="55 104"
TAB_EXIT="125 104"
TAB_README="195 104"
