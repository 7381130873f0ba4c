#!/usr/bin/env bash
# Makes resources/ConfigBackground.jpg, the configuration dialog's background picture: 442 x 342,
# baseline JPEG, three 8-bit colour components. A light grey field, a darker strip down the left
# edge, a darker title strip along the top (x 20 to 436, y 6 to 22) and a thin frame around the
# window. Run once; the picture is committed.
set -euo pipefail
out=${1:-"$(cd "$(dirname "$0")/.." && pwd)/resources/ConfigBackground.jpg"}
convert -size 442x342 xc:'#dcdcdc' \
  \( -size 14x342 gradient:'#8c98a4-#b4bcc4' \) -geometry +0+0 -composite \
  -fill '#9aa6b2' -draw 'rectangle 20,6 436,22' \
  -fill '#7c8894' -draw 'rectangle 20,21 436,22' \
  -fill none -stroke '#6c7884' -draw 'rectangle 0,0 441,341' \
  -stroke '#c4c8cc' -draw 'line 20,300 436,300' \
  -type TrueColor -colorspace sRGB -interlace None -sampling-factor 2x2 -quality 92 \
  -strip "jpeg:$out"
identify "$out"
