#!/usr/bin/env bash
# A 4:3 movie on a 16:9 screen: the margins beside the stage show the movie's artwork that lies
# beyond the stage, as the player draws it, over the border colour ("FlashColor"). The movie's
# stage is red, its artwork beyond the stage green (three times the stage each way).
# Runs on a wine session of its own with a 1280 x 720 display.
if [ -z "${FS_OFFSTAGE_INNER:-}" ]; then
  export FS_OFFSTAGE_INNER=1 XVFB_SCREEN=1280x720x24
  exec "$FS_SOURCE/scripts/with-wine" bash "$0"
fi
source "$FS_E2E_LIB"
source "$(dirname "$0")/player_lib.sh"

check "the display is 16:9" "1280x720" "$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { print $2 }')"

# name | settings | pixel: x y colour ...
cases=(
  "full screen (show all)|FlashSize=0|80 360 $GREEN|640 360 $RED|1200 700 $GREEN"
  "original size (no scale)|FlashSize=2;FlashColor=16711680|20 360 $BLUE|100 360 $GREEN|640 360 $RED|640 40 $GREEN"
)
for row in "${cases[@]}"; do
  IFS="|" read -r name settings _ <<<"$row"
  rest=${row#*|*|}
  saver=$(new_player "$settings" offstage.swf)
  movie_to "$(dirname "$saver")" offstage.swf
  start_saver "$saver" /s
  wait_until 20 window_visible FlashFullscreenForm || echo "FAIL $name: the player window did not appear"
  red_at_centre() { screen_is 640 360 "$RED"; }
  wait_until 20 red_at_centre || echo "FAIL $name: the movie never showed"
  shot=$(screenshot "offstage-${settings%%;*}")
  IFS='|' read -ra points <<<"$rest"
  for p in "${points[@]}"; do
    read -r x y colour <<<"$p"
    check "$name: ($x, $y)" "$colour" "$(pixel "$shot" "$x" "$y")"
  done
  xdotool key space
  check "$name: a key ends the saver with exit code 0" "0" "$(wait_saver_exit 10)"
done
finish
