# Helpers shared by the player's end-to-end tests (sourced after lib.sh).

# new_player SETTINGS ENTRY...: a fresh folder holding the saver as "Player.scr" and its settings
# file "Player.002": SETTINGS are the "Set" lines ("Key=Value", separated by ";"), the ENTRYs the
# keys of the "Flash" section in order. Prints the saver's path; the folder is its dirname.
new_player() {
  local settings=$1; shift
  local dir saver entry line
  dir=$(new_saver_dir)
  saver=$(install_saver "$dir" "Player")
  {
    printf '[Set]\r\nScrName=Player\r\n'
    local IFS=';'
    for line in $settings; do printf '%s\r\n' "$line"; done
    printf '[Flash]\r\n'
    for entry in "$@"; do printf '%s=1\r\n' "$entry"; done
  } > "$dir/Player.002"
  printf '%s' "$saver"
}

# movie_to DIR NAME...: copies sample movies next to a saver.
movie_to() {
  local dir=$1 movie; shift
  for movie in "$@"; do cp "$FS_SAMPLES/$movie" "$dir/"; done
}

# The colours of the one-colour sample movies, as screen_pixel prints them.
RED=255,0,0
GREEN=0,255,0
BLUE=0,0,255
MAGENTA=255,0,255
BLACK=0,0,0

# A point of the screen the movies cover.
PROBE_X=512 PROBE_Y=384

screen_shows() { screen_is "$PROBE_X" "$PROBE_Y" "$1"; }

# wait_colour SECONDS R,G,B: waits for the screen to show the colour; prints how long it took
# (ms), or "never".
wait_colour() {
  local start; start=$(now_ms)
  if wait_until "$1" screen_shows "$2"; then echo $(($(now_ms) - start)); else echo never; fi
}

# stays_running SECONDS: the saver is still running after SECONDS (it would have ended well within
# them had the input made an exit attempt).
stays_running() {
  if wait_until "$1" saver_gone; then echo ended; else echo running; fi
}

# A free TCP port on the loopback address.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
