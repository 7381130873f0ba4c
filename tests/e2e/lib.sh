# Shared helpers of the end-to-end tests. Sourced by each test script, which runs inside
# scripts/with-wine (WINEPREFIX and DISPLAY set) with FS_SCR, FS_DRIVER and FS_ARTIFACTS from ctest.
set -euo pipefail
: "${WINEPREFIX:?run inside scripts/with-wine}" "${DISPLAY:?no display}" "${FS_SCR:?}" "${FS_DRIVER:?}"
export WINEDEBUG=-all WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
WINE=/usr/lib/wine/wine64
mkdir -p "$FS_ARTIFACTS"
FS_FAILURES=0

# The Windows path of a Linux path (Wine maps Z: to the root).
winpath() { local p; p=$(readlink -f "$1"); printf 'Z:%s' "${p//\//\\}"; }

# A fresh folder for this test's saver copy and settings file.
new_saver_dir() {
  local dir
  dir=$(mktemp -d "$FS_ARTIFACTS/run.XXXXXX")
  printf '%s' "$dir"
}

# install_saver DIR NAME: copies the saver into DIR as NAME.scr and prints its path.
install_saver() {
  cp "$FS_SCR" "$1/$2.scr"
  printf '%s' "$1/$2.scr"
}

# driver ARGS...: runs the Windows-side test driver.
driver() { "$WINE" "$FS_DRIVER" "$@" | tr -d '\r'; }

# screenshot NAME: the whole virtual screen into $FS_ARTIFACTS/NAME.png; prints the path.
screenshot() {
  local out="$FS_ARTIFACTS/$1.png"
  import -window root "$out"
  printf '%s' "$out"
}

# mean_brightness PNG: 0 (black) to 1 (white).
mean_brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }

# wait_until SECONDS COMMAND...: polls COMMAND until it succeeds; fails after SECONDS.
wait_until() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

check() {  # check DESCRIPTION EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: expected '$2', got '$3'"
    FS_FAILURES=$((FS_FAILURES + 1))
  fi
}

finish() {
  if [ "$FS_FAILURES" -gt 0 ]; then echo "$FS_FAILURES check(s) failed"; exit 1; fi
  echo "all checks passed"
}

# ---- the running saver ------------------------------------------------------------------------

# start_saver SCR ARGS...: starts the saver in the background; SAVER_PID is its process. A small
# keeper shell waits for it and writes its exit code to SAVER_RC_FILE: wait_saver_exit runs in a
# command substitution, a subshell that cannot wait for a child of the test's own shell.
start_saver() {
  local scr=$1; shift
  SAVER_RC_FILE=$(mktemp -u "$FS_ARTIFACTS/.saver-rc.XXXXXX")
  local pid_file="$SAVER_RC_FILE.pid"
  ( "$WINE" "$(winpath "$scr")" "$@" &
    echo $! > "$pid_file"
    rc=0; wait $! || rc=$?
    echo "$rc" > "$SAVER_RC_FILE.tmp" && mv "$SAVER_RC_FILE.tmp" "$SAVER_RC_FILE" ) &
  SAVER_KEEPER_PID=$!
  until [ -s "$pid_file" ]; do sleep 0.02; done
  SAVER_PID=$(cat "$pid_file")
  rm -f "$pid_file"
}
saver_alive() { kill -0 "$SAVER_PID" 2>/dev/null; }
saver_gone() { ! saver_alive; }

# wait_saver_exit SECONDS: waits for the saver to end and prints its exit code, or "running" (and
# stops it) when it has not ended in time.
wait_saver_exit() {
  if wait_until "$1" saver_gone && wait_until 5 test -s "$SAVER_RC_FILE"; then
    cat "$SAVER_RC_FILE"
  else
    kill "$SAVER_PID" 2>/dev/null || true
    echo "running"
  fi
}

# stop_saver: ends a saver a test no longer needs (all of this prefix's Windows programs).
stop_saver() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  wait "$SAVER_KEEPER_PID" 2>/dev/null || true
}

# window_visible TITLE: a visible window with exactly this title exists.
window_visible() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# pixel PNG X Y: the colour of one pixel, as "R,G,B".
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# screen_pixel X Y: the colour of one pixel of the screen now.
screen_pixel() {
  local tmp="$FS_ARTIFACTS/.probe.png"
  import -window root "$tmp" 2>/dev/null && pixel "$tmp" "$1" "$2"
}

# screen_is X Y R,G,B: the screen shows that colour at (X, Y) now.
screen_is() { [ "$(screen_pixel "$1" "$2")" = "$3" ]; }

# Milliseconds since the epoch.
now_ms() { date +%s%3N; }

# pixel_dump PNG: the raw pixels, for comparing two pictures.
pixel_dump() { convert "$1" rgb:-; }
