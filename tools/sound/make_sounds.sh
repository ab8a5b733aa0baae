#!/usr/bin/env bash
# Makes the game's sounds: short synthesised effects and one quiet music
# track, written as Ogg Vorbis into Resources/data/share/main/sound/, and
# the sound bank that names them ("data/share/main/other sound.xml" is
# written by hand and gives these files the names the game plays).
#
# sox synthesises (-R: repeatable, -D: no dither), oggenc encodes with a
# fixed stream serial, so running the script again reproduces the files.
#     tools/sound/make_sounds.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
out=Resources/data/share/main/sound
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

RATE=44100
SOX=(sox -R -D -q)

# name, then the sox effect chain after "synth".
effect() {
  local name=$1; shift
  "${SOX[@]}" -n -r $RATE -c 1 -b 16 "$tmp/$name.wav" synth "$@"
  oggenc -Q -s 1 -q 4 -o "$out/$name.ogg" "$tmp/$name.wav"
}

# A soft wooden tick for buttons.
effect click 0.06 sine 1800 fade q 0 0.06 0.05 gain -8
# A cell filled: a short low knock; crossed: a lighter scratch.
effect fill 0.09 sine 420-300 fade q 0 0.09 0.08 gain -6
effect cross 0.08 triangle 900-700 fade q 0 0.08 0.07 gain -12
# A wrong move: two falling notes.
"${SOX[@]}" -n -r $RATE -c 1 -b 16 "$tmp/e1.wav" synth 0.12 square 330 fade q 0 0.12 0.1 gain -16
"${SOX[@]}" -n -r $RATE -c 1 -b 16 "$tmp/e2.wav" synth 0.18 square 247 fade q 0 0.18 0.16 gain -16
"${SOX[@]}" "$tmp/e1.wav" "$tmp/e2.wav" "$tmp/error.wav"
oggenc -Q -s 1 -q 4 -o "$out/error.ogg" "$tmp/error.wav"
# A coin or a hint: a bright pluck.
effect coin 0.25 pluck 1318 fade q 0 0.25 0.2 gain -6
effect hint 0.4 sine 880-1760 fade q 0.02 0.4 0.3 gain -10
# A level shows: a rising chime; a level won: a major arpeggio.
arpeggio() {
  local name=$1 len=$2; shift 2
  local parts=()
  local i=0
  for f in "$@"; do
    "${SOX[@]}" -n -r $RATE -c 1 -b 16 "$tmp/$name$i.wav" synth "$len" pluck "$f" fade q 0 "$len" "$len" gain -6
    parts+=("$tmp/$name$i.wav")
    i=$((i + 1))
  done
  "${SOX[@]}" "${parts[@]}" "$tmp/$name.wav"
  oggenc -Q -s 1 -q 4 -o "$out/$name.ogg" "$tmp/$name.wav"
}
arpeggio levelshow 0.14 523 659 784
arpeggio win 0.18 523 659 784 1047 1319
# A level lost: a falling arpeggio.
arpeggio lose 0.2 392 311 262

# Music: four bars of soft sine chords (C, A minor, F, G), each chord's
# notes layered, 2 s a bar, played twice.
bar() {
  local name=$1; shift
  "${SOX[@]}" -n -r $RATE -c 1 -b 16 "$tmp/$name.wav" synth 2 sine "$1" sine "$2" sine "$3" \
    remix - fade q 0.3 2 0.6 gain -20
}
bar c 262 330 392
bar am 220 262 330
bar f 175 220 262
bar g 196 247 294
"${SOX[@]}" "$tmp/c.wav" "$tmp/am.wav" "$tmp/f.wav" "$tmp/g.wav" \
  "$tmp/c.wav" "$tmp/am.wav" "$tmp/f.wav" "$tmp/g.wav" "$tmp/music.wav"
oggenc -Q -s 1 -q 2 -o "$out/music_paper.ogg" "$tmp/music.wav"
