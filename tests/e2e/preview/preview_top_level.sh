#!/usr/bin/env bash
# "/p abc" (no usable handle): the preview opens as an ordinary top-level window at its design
# place and size, black, with the saver's name in white; closing it ends the program.
source "$FS_E2E_LIB"
dir=$(new_saver_dir)
saver=$(install_saver "$dir" "Sunset Movies")
printf '[Set]\r\nScrName=Sunset\r\n' > "$dir/Sunset Movies.002"

"$WINE" "$saver" /p abc >/dev/null 2>&1 &
pid=$!
info=$(driver wait-window OtherPreviewForm 20000) || true
echo "$info"
check "top-level window at its design place" "window=360,233,517,392" "${info%% *}"
style=$(sed -n 's/.* style=\([0-9a-f]*\).*/\1/p' <<<"$info")
check "not a child window" 0 "$(( (0x$style & 0x40000000) != 0 ))"

client=$(sed -n 's/.*client=\([^ ]*\).*/\1/p' <<<"$info")
IFS=, read -r cx cy cw ch <<<"$client"
shot=$(screenshot preview-top-level)
crop="$FS_ARTIFACTS/preview-top-level-client.png"
convert "$shot" -crop "${cw}x${ch}+${cx}+${cy}" +repage "$crop"
mean=$(convert "$crop" -colorspace Gray -format '%[fx:mean<0.05]' info:)
check "black window" 1 "$mean"
# The name: white pixels in the top-left corner where Label1 lies (8, 12, 143 x 79).
white=$(convert "$crop" -crop 143x79+8+12 +repage -colorspace Gray -format '%[fx:maxima>0.9]' info:)
check "the saver's name in white" 1 "$white"
# The credit line (36, 95): light grey text.
credit=$(convert "$crop" -crop 200x13+36+95 +repage -colorspace Gray -format '%[fx:maxima>0.7]' info:)
check "the credit line" 1 "$credit"

# Close it as the user would: Alt+F4 on the window.
xdotool mousemove $((cx + 300)) $((cy + 300)) click 1 key alt+F4
gone=$(driver wait-gone OtherPreviewForm 10000) || true
check "closing ends the window" "gone=1" "$gone"
wait_until 10 bash -c "! kill -0 $pid 2>/dev/null" || kill "$pid" 2>/dev/null
wait "$pid"; rc=$?
check "the program ends with exit code 0" 0 "$rc"

# A handle that names no window: the preview cannot be made and the program ends, showing nothing.
check "a handle of no window ends the program" "exit=0 windows=0" \
  "$(driver run 20000 "$(winpath "$saver")" /p 2147483000)"
finish
