#!/usr/bin/env bash
# Regenerates the sample library of `rovatune --demo`: short real tracks from lame, flac, oggenc,
# opusenc and ffmpeg, tagged by the encoders or python3-mutagen, with small album covers drawn by
# ffmpeg. The files (a few KB each) are kept in this folder and copied beside the program.
# Run from anywhere: bash app/demo/make_demo.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
PY=/usr/bin/python3
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

tone() { sox -n -r 8000 -c 1 -b 16 "$1" synth 0.5 sine "$2" fade 0 0.5 0.1 2>/dev/null; }
cover() { # name, two colours, big letter
  ffmpeg -v error -f lavfi -i "gradients=s=128x128:c0=$2:c1=$3:x0=0:y0=0:x1=128:y1=128:n=2,format=rgb24" \
    -vf "drawtext=fontfile=$FONT:text='$4':fontsize=64:fontcolor=white@0.85:x=(w-tw)/2:y=(h-th)/2" \
    -frames:v 1 -q:v 4 -c:v mjpeg -pix_fmt yuvj420p "$1"
}
cover coastal.jpg 0x1c6ea4 0x7fd3e0 C
cover night.jpg 0x2b1055 0xd53369 N
cover road.jpg 0xf7971e 0xc0392b R

mkdir -p "Coastal Lights" "Night Shift" "Open Road" "Voice Memos" "Loose Tracks"
n=0
mp3() { # path, title, artist, album, cover
  n=$((n + 1)); tone t.wav $((300 + n * 40))
  lame --quiet -b 32 --tt "$2" --ta "$3" --tl "$4" --tn "$n" --ti "$5" t.wav "$1"
}
mp3 "Coastal Lights/01 Harbour Morning.mp3" "Harbour Morning" "Mira Vale" "Coastal Lights" coastal.jpg
mp3 "Coastal Lights/02 Salt and Static.mp3" "Salt and Static" "Mira Vale" "Coastal Lights" coastal.jpg
mp3 "Coastal Lights/03 Lighthouse Radio.mp3" "Lighthouse Radio" "Mira Vale" "Coastal Lights" coastal.jpg
mp3 "Open Road/Cruise Control.mp3" "Cruise Control" "Dust & Chrome" "Open Road" road.jpg
mp3 "Open Road/Overpass Sunset.mp3" "Overpass Sunset" "Dust & Chrome" "Open Road" road.jpg
for t in "Neon Underpass" "Last Tram Home"; do
  tone t.wav 523
  flac -s -f --no-padding --picture="3|image/jpeg|Front||night.jpg" -T "TITLE=$t" -T "ARTIST=The Late Trains" \
    -T "ALBUM=Night Shift" -o "Night Shift/$t.flac" t.wav
done
tone t.wav 587
oggenc -Q -t "Sodium Lamps" -a "The Late Trains" -l "Night Shift" -o "Night Shift/Sodium Lamps.ogg" t.wav
tone t.wav 659
sox t.wav -r 48000 t48.wav
opusenc --quiet --bitrate 16 --title "Mile Marker 42" --artist "Dust & Chrome" --album "Open Road" \
  --picture "3|image/jpeg|Front||road.jpg" t48.wav "Open Road/Mile Marker 42.opus"
tone t.wav 700
lame --quiet -b 32 t.wav "Voice Memos/memo 2024-06-01.mp3"   # no tags: shown by its file name
tone t.wav 740
ffmpeg -v error -i t.wav -c:a pcm_u8 -metadata title="Untitled Jam" -metadata artist="Garage Session" \
  "Loose Tracks/Untitled Jam.wav"

# A cover for the Vorbis track too (mutagen writes the picture block).
"$PY" - <<'PYEOF'
import base64
from mutagen.flac import Picture
from mutagen.oggvorbis import OggVorbis
p = Picture(); p.type = 3; p.mime = "image/jpeg"; p.desc = "Front"; p.width = p.height = 128; p.depth = 24
p.data = open("night.jpg", "rb").read()
f = OggVorbis("Night Shift/Sodium Lamps.ogg")
f["METADATA_BLOCK_PICTURE"] = [base64.b64encode(p.write()).decode("ascii")]
f.save()
PYEOF

rm -rf "$here/library"
mkdir -p "$here/library"
cp -r "Coastal Lights" "Night Shift" "Open Road" "Voice Memos" "Loose Tracks" "$here/library/"
du -sh "$here/library"; find "$here/library" -type f | sort
