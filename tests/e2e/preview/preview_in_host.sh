#!/usr/bin/env bash
# "/p <handle>": the preview becomes a child of the host's preview window, moved and sized so that
# its client area covers the host and its caption bar lies outside; a second copy started with
# the same arguments ends at once; when the host goes, the preview ends too.
#
# Wine draws no window of one process inside a window of another, so the screenshot of the host
# shows the host's own (green) background: it can only show that no caption bar is drawn there.
# The drawing of the preview itself is looked at in preview_top_level.sh.
source "$FS_E2E_LIB"
dir=$(new_saver_dir)
saver=$(install_saver "$dir" "Sunset Movies")
printf '[Set]\r\nScrName=Sunset\r\n' > "$dir/Sunset Movies.002"

# fact NAME LINE: the value of NAME= in a line of key=value facts.
fact() { tr -d '\r' <<<"$2" | sed -n "s/.*\b$1=\([^ ]*\).*/\1/p"; }

for size in 152x112 320x240; do
  w=${size%x*} h=${size#*x}
  out="$dir/host-$size.txt"
  # Straight to the file (no pipe that would hold the lines back until the driver ends).
  "$WINE" "$FS_DRIVER" preview-host "$w" "$h" "$(winpath "$dir")\\done-$size" "$(winpath "$saver")" \
    >"$out" &
  host_pid=$!
  if ! wait_until 60 grep -q 'second-exit=' "$out"; then
    check "preview $size appears in the host" "appeared" "$(cat "$out")"
    touch "$dir/done-$size"; wait "$host_pid" || true
    continue
  fi
  facts=$(head -n1 "$out")
  echo "$facts"
  check "$size: parent is the host" 1 "$(fact parent-is-host "$facts")"
  check "$size: child window" 1 "$(fact child "$facts")"
  check "$size: client area covers the host" 1 "$(fact covers "$facts")"
  IFS=, read -r left top width height <<<"$(fact window "$facts")"
  check "$size: frame up and left of the host" "1 1" "$((left < 0)) $((top < 0))"
  check "$size: reaches 10 px past the host" "$((w + 10)),$((h + 10))" "$((left + width)),$((top + height))"
  check "$size: second copy ends at once" 0 "$(fact second-exit "$(cat "$out")")"

  IFS=, read -r hx hy hw hh <<<"$(fact host-screen "$facts")"
  shot=$(screenshot "preview-host-$size")
  # A caption bar would be a band of the title colours (blue in the default scheme).
  blue=$(convert "$shot" -crop "${hw}x${hh}+${hx}+${hy}" +repage \
           -fx '(b-r>0.2 && b-g>0.2) ? 1 : 0' -format '%[fx:mean]' info:)
  check "$size: no caption bar inside the host" 0 "$blue"

  touch "$dir/done-$size"
  wait "$host_pid" || true
  check "$size: preview ends when the host goes" 0 "$(fact exit-after-host-gone "$(cat "$out")")"
done
finish
