#!/usr/bin/env bash
# The playlist on the running saver: two movies that stop take turns after "FlashStopTime"; a movie
# given as an http address plays; an address whose server never answers and a file that is not a
# movie are skipped after "FlashDownloadTime" and the next movie shows; an empty list shows black
# and still ends on a key; an ActionScript 3 movie with nothing to show is passed at once;
# LZMA-compressed movies play, and one with a wrong length is skipped;
# "nagText" with "$$" shows two lines once the player has closed.
source "$FS_E2E_LIB"
source "$(dirname "$0")/player_lib.sh"

server_pids=()
cleanup_servers() {
  local pid
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
}
# port_open PORT: something listens on the loopback address at PORT.
port_open() { python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 1)" 2>/dev/null; }
trap cleanup_servers EXIT

# play SETTINGS ENTRY...: starts the saver on these settings and entries (the sample movies are
# copied next to it) and waits for its window.
play() {
  local saver
  saver=$(new_player "$@")
  movie_to "$(dirname "$saver")" red.swf green.swf blue.swf magenta-lzma.swf broken-lzma.swf as3-only.swf
  PLAYER_DIR=$(dirname "$saver")
  start_saver "$saver" /s
  wait_until 20 window_visible FlashFullscreenForm || echo "FAIL the player window did not appear"
  SHOWN_AT=$(now_ms)
}

end_with_key() {
  xdotool key space
  check "$1: a key ends the saver with exit code 0" "0" "$(wait_saver_exit 10)"
}

# ---- two movies that stop take turns -----------------------------------------------------------
# Both are one frame long: each stands still from its first frame, so the stall limit of one second
# moves on to the other.
play "FlashStopTime=1" red.swf green.swf
turns=()
for colour in "$RED" "$GREEN" "$RED" "$GREEN"; do
  turns+=("$(wait_colour 10 "$colour")")
done
check "red and green take turns" "yes" "$(for t in "${turns[@]}"; do [ "$t" != never ] || { echo "no (${turns[*]} ms)"; exit; }; done; echo yes)"
# Each later turn waits out the other movie's stall limit of 1 s (10 ticks and one more). A turn is
# measured between two screen probes, each of which may see its colour late by the time a probe
# takes (a few hundred ms on a loaded machine): 600 ms still tells a turn that waited the limit from
# one that did not wait.
check "each turn lasts at least the stall limit" "yes" \
  "$(for t in "${turns[@]:1}"; do [ "$t" != never ] && [ "$t" -ge 600 ] || { echo "no (${turns[*]} ms)"; exit; }; done; echo yes)"
screenshot alternating >/dev/null
end_with_key "alternating"

# ---- an http address on a loopback server --------------------------------------------------------
web=$(mktemp -d "$FS_ARTIFACTS/web.XXXXXX")
cp "$FS_SAMPLES/blue.swf" "$web/"
port=$(free_port)
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web" >"$web/server.log" 2>&1 &
server_pids+=($!)
wait_until 10 port_open "$port" \
  || echo "FAIL the web server did not start"
play "" "http://127.0.0.1:$port/blue.swf"
check "the movie at an http address plays" "yes" "$([ "$(wait_colour 20 "$BLUE")" != never ] && echo yes || echo no)"
check "the server was asked for it" "yes" "$(grep -q 'GET /blue.swf' "$web/server.log" && echo yes || echo no)"
screenshot http-movie >/dev/null
end_with_key "http movie"

# ---- entries that never show a frame are skipped after the load limit ---------------------------
# A server that accepts the connection and never answers: the request hangs until it is dropped.
silent_port=$(free_port)
python3 - "$silent_port" "$FS_ARTIFACTS/silent-accepted" <<'PY' &
import socket, sys, time
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", int(sys.argv[1])))
server.listen(8)
held = []
while True:
    conn, _ = server.accept()
    held.append(conn)
    with open(sys.argv[2], "a") as log:
        log.write("accepted\n")
PY
server_pids+=($!)
wait_until 10 port_open "$silent_port" \
  || echo "FAIL the silent server did not start"
rm -f "$FS_ARTIFACTS/silent-accepted"
not_a_movie=$(mktemp -d "$FS_ARTIFACTS/notmovie.XXXXXX")/notes.swf
printf 'These are notes, not a movie.\r\n' > "$not_a_movie"

# name | first entry (never shows a frame)
skipped_cases=(
  "address whose server never answers|http://127.0.0.1:$silent_port/red.swf"
  "file that is not a movie|$(winpath "$not_a_movie")"
)
for row in "${skipped_cases[@]}"; do
  name=${row%%|*} entry=${row#*|}
  play "FlashDownloadTime=2;FlashStopTime=30" "$entry" green.swf
  check "$name: the screen is black while it waits" "$BLACK" "$(screen_pixel "$PROBE_X" "$PROBE_Y")"
  waited=$(wait_colour 20 "$GREEN")
  waited_total=$([ "$waited" = never ] && echo never || echo $(($(now_ms) - SHOWN_AT)))
  check "$name: the next movie shows" "yes" "$([ "$waited" != never ] && echo yes || echo no)"
  # The limit is 2 s (20 ticks and one more); the clock started only when the window showed. The
  # window is seen, and the next colour probed, a little late each (up to a probe's time on a loaded
  # machine), so 1,500 ms tells a wait of the limit from a skip that did not wait.
  check "$name: not before the load limit of 2 s" "yes" \
    "$([ "$waited_total" != never ] && [ "$waited_total" -ge 1500 ] && echo yes || echo "no ($waited_total ms)")"
  end_with_key "$name"
done
check "the silent server was reached" "yes" "$([ -s "$FS_ARTIFACTS/silent-accepted" ] && echo yes || echo no)"

# ---- an ActionScript 3 movie with nothing of its own to show ------------------------------------
# The engine does not run ActionScript 3: a movie whose frames place nothing is passed at once,
# without waiting out either limit (30 s each here).
play "FlashDownloadTime=30;FlashStopTime=30" as3-only.swf green.swf
waited=$(wait_colour 20 "$GREEN")
check "ActionScript 3: the next movie shows" "yes" "$([ "$waited" != never ] && echo yes || echo no)"
check "ActionScript 3: well before the limits" "yes" \
  "$([ "$waited" != never ] && [ $(($(now_ms) - SHOWN_AT)) -lt 15000 ] && echo yes || echo "no ($(($(now_ms) - SHOWN_AT)) ms)")"
screenshot as3-skipped >/dev/null
end_with_key "ActionScript 3 movie"

# ---- LZMA-compressed movies -------------------------------------------------------------------
# A movie whose header declares more bytes than its LZMA stream holds is refused (it never shows a
# frame and the load limit moves on, the saver unharmed); the well-formed LZMA movie then plays.
play "FlashDownloadTime=2;FlashStopTime=30" broken-lzma.swf magenta-lzma.swf
check "LZMA: the movie with the wrong length shows nothing" "$BLACK" "$(screen_pixel "$PROBE_X" "$PROBE_Y")"
check "LZMA: the well-formed movie plays after it" "yes" \
  "$([ "$(wait_colour 20 "$MAGENTA")" != never ] && echo yes || echo no)"
lzma_shot=$(screenshot lzma-movie)
check "LZMA: the movie covers the whole screen" "$MAGENTA $MAGENTA" \
  "$(pixel "$lzma_shot" 2 2) $(pixel "$lzma_shot" 1021 765)"
end_with_key "LZMA movies"

# ---- an empty list -----------------------------------------------------------------------------
play "" 
# No control is made and the running flag stays off, so no tick draws anything: one look suffices.
check "empty list: the player window has no control in it" "" "$(driver controls FlashFullscreenForm)"
check "empty list: the running flag stays off" "running=0" "$(driver screensaver-running)"
empty=$(screenshot empty-list)
check "empty list: the screen is black" "0" "$(mean_brightness "$empty")"
end_with_key "empty list"

# ---- the closing message -----------------------------------------------------------------------
play 'nagText=Thank you for watching.$$Visit us again soon.' red.swf
wait_colour 20 "$RED" >/dev/null
xdotool key space
wait_until 10 window_visible Information || echo "FAIL the closing message did not appear"
nag=$(screenshot closing-message)
check "closing message: the player window is hidden under it" "hidden" \
  "$(window_visible FlashFullscreenForm && echo visible || echo hidden)"
check "closing message: the two lines of the text" "yes" \
  "$(driver controls Information | grep -q 'text=Thank you for watching.  Visit us again soon.$' && echo yes || echo "no: $(driver controls Information)")"
check "closing message: the saver waits for it" "running" "$(saver_alive && echo running || echo ended)"
xdotool key Return
check "closing message: Enter closes it and the saver ends with exit code 0" "0" "$(wait_saver_exit 10)"
echo "closing message picture: $nag"
finish
