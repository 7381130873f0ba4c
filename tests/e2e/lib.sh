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
