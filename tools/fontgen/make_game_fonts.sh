#!/usr/bin/env bash
# Regenerates the game's bitmap fonts and the fonts file in the repository
# "data/share/font" from Debian's DejaVu fonts (package fonts-dejavu-core).
#   tools/fontgen/make_game_fonts.sh [path/to/fontgen]
set -euo pipefail
cd "$(dirname "$0")/../.."
FONTGEN=${1:-build/fontgen}
DEJAVU=/usr/share/fonts/truetype/dejavu
OUT=Resources/data/share/font
REPO="data/share/font"
mkdir -p "$OUT"

# name  font file  pixel size
FONTS=(
  "font_small DejaVuSans.ttf 16"
  "font_main DejaVuSans.ttf 22"
  "font_bold DejaVuSans-Bold.ttf 22"
  "font_big DejaVuSans-Bold.ttf 32"
  "font_title DejaVuSans-Bold.ttf 48"
  "font_numbers DejaVuSans-Bold.ttf 24"
)

list='<?xml version="1.0" encoding="utf-8"?>\n<fonts>\n'
for entry in "${FONTS[@]}"; do
  read -r name file size <<<"$entry"
  "$FONTGEN" --font "$DEJAVU/$file" --size "$size" --out "$OUT/$name"
  list+="  <font name=\"$name\" texture=\"$REPO $name.png\" xml=\"$REPO $name.xml\"/>\n"
done
list+='</fonts>\n'
printf "$list" > "$OUT/fonts.xml.tmp"
mv "$OUT/fonts.xml.tmp" "$OUT/fonts.xml"
