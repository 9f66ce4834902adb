#!/bin/sh
# Copies the interface's free faces from Debian's font packages into resources/, with their licences,
# so that the build never depends on the fonts installed on a machine.
#   Open Sans (fonts-open-sans): the interface face; of the free humanist faces it gives captions the
#     widths closest to the boxes laid out for the original face.
#   DejaVu Serif (fonts-dejavu-core): the title face.
#   DejaVu Sans (fonts-dejavu-core): glyphs that the other faces lack (hearts, arrows, check marks).
set -e
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/resources"
cp /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf \
   /usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf \
   /usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf \
   /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
   /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf "$out/"
{
    echo "Font files in this folder and their licences, as shipped by Debian."
    echo
    echo "== OpenSans-*.ttf (fonts-open-sans) =="
    cat /usr/share/doc/fonts-open-sans/copyright
    echo
    echo "== DejaVuSans.ttf, DejaVuSerif.ttf (fonts-dejavu-core) =="
    cat /usr/share/doc/fonts-dejavu-core/copyright
} > "$out/FONT-LICENSES.txt"
