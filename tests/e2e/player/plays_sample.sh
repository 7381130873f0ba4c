#!/usr/bin/env bash
# "/s" plays the sample movie full screen: the picture covers the screen and moves; the
# screensaver-running flag is on while it plays; a key ends the saver within a second with exit
# code 0, and the flag is off again.
source "$FS_E2E_LIB"
[ -f "$FS_SAMPLES/sample.swf" ] || { echo "FAIL the sample movie is missing: $FS_SAMPLES"; exit 1; }
dir=$(new_saver_dir)
saver=$(install_saver "$dir" "Sample")
cp "$FS_SAMPLES/sample.swf" "$dir/"
printf '[Set]\r\nScrName=Sample\r\n[Flash]\r\nsample.swf=1\r\n' > "$dir/Sample.002"

check "the flag is off before the saver runs" "running=0" "$(driver screensaver-running)"
start_saver "$saver" /s
wait_until 20 window_visible FlashFullscreenForm || echo "FAIL the player window did not appear"
not_black() { [ "$(screen_pixel 512 700)" != "0,0,0" ]; }
wait_until 20 not_black || echo "FAIL the movie never showed"

first=$(screenshot playing-1)
sleep 1  # two pictures a second apart: the movie moves between them
second=$(screenshot playing-2)
check "the first picture is not black" "1" "$(awk "BEGIN{print ($(mean_brightness "$first") > 0.1)}")"
check "the picture changes within a second" "different" \
  "$(cmp -s <(pixel_dump "$first") <(pixel_dump "$second") && echo same || echo different)"
for corner in "2 2" "1021 2" "2 765" "1021 765"; do
  # shellcheck disable=SC2086
  check "the movie's backdrop reaches the corner ($corner)" "yes" \
    "$([ "$(pixel "$first" $corner)" != "0,0,0" ] && echo yes || echo no)"
done
check "the flag is on while the saver plays" "running=1" "$(driver screensaver-running)"

pressed=$(now_ms)
xdotool key space
code=$(wait_saver_exit 10)
ended=$(now_ms)
check "a key ends the saver with exit code 0" "0" "$code"
check "it ends within a second of the key" "yes" "$([ $((ended - pressed)) -le 1000 ] && echo yes || echo "no ($((ended - pressed)) ms)")"
check "the flag is off after the saver" "running=0" "$(driver screensaver-running)"
finish
