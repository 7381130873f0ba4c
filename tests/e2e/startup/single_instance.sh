#!/usr/bin/env bash
# While a copy runs (its named mutex exists), a new copy ends at once in every mode, with exit
# code 0 and without showing any window.
source "$FS_E2E_LIB"
dir=$(new_saver_dir)
saver=$(install_saver "$dir" "Sunset Movies")
printf '[Set]\r\nScrName=Guarded\r\n' > "$dir/Sunset Movies.002"

for args in "/s" "/c" "" "/p 1234" "/a 1234"; do
  # shellcheck disable=SC2086
  result=$(driver run --hold-mutex 10000 "$(winpath "$saver")" $args)
  check "second copy '${args:-no argument}' ends at once, showing nothing" "exit=0 windows=0" "$result"
done
# The same check sees the window when no other copy runs (the driver ends the dialog after 4 s).
result=$(driver run 4000 "$(winpath "$saver")" /c || true)
check "without a running copy '/c' shows its dialog" "timeout windows=1" "$result"

shot=$(screenshot screen-after-second-copies)
check "nothing is left on the screen" "0" "$(mean_brightness "$shot")"
finish
