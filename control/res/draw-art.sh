#!/usr/bin/env bash
# Draws the document signing control's bitmaps into this folder: the About box's picture and the
# authentic and modified pictures of the Signature Information dialog.
#
# The build uses the .bmp files committed next to this script; run it again only after changing a
# picture here. Needs ImageMagick 6 (`convert`), nothing else: the pictures are plain -draw
# primitives (MVG) with no text, so no fonts.
#
# Bitmaps are written as uncompressed 24-bit bottom-up BMP3 files, which windres and LoadBitmap
# read. Their background is the dialog face, so that they sit on a dialog without a frame.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

CONVERT=${CONVERT:-convert}

# Palette (the signature wizard's).
NAVY='#1F4E8C'
PALE='#C9D8EC'
AMBER='#E8A23A'
AMBER_DARK='#A8680F'
GREEN='#2E8B3E'
GREEN_DARK='#1D5E29'
RED='#C0392B'
RED_DARK='#7E2A1E'
FACE='#F0F0F0'

# bmp NAME WIDTH HEIGHT MVG
bmp() {
    local name=$1 w=$2 h=$3 mvg=$4
    "$CONVERT" -size "${w}x${h}" "xc:$FACE" -draw "$mvg" \
        -alpha off -depth 8 -type TrueColor -compress None "BMP3:$here/$name"
}

# A sheet of paper 20 x 26 with its top left corner at 0,0, folded at the top right, with a few
# lines of text and a signature stroke.
sheet_mvg() {
    cat <<MVG
push graphic-context
  stroke-linejoin round
  fill '#FFFFFF' stroke '#8EA5C3' stroke-width 1
  polygon 0.5,0.5 14.5,0.5 20.5,6.5 20.5,26.5 0.5,26.5
  fill '#D8E2EF'
  polygon 14.5,0.5 14.5,6.5 20.5,6.5
  stroke '$PALE' stroke-width 1.4 stroke-linecap round
  line 3.5,5 11,5
  line 3.5,9 17.5,9
  line 3.5,12.5 17.5,12.5
  line 3.5,16 13,16
  fill none stroke '$NAVY' stroke-width 1.2
  path 'M 3.5,23 C 5,18 6.5,18 7,21 C 7.5,24 9,19 10.5,20 C 12,21 12,23 14,21'
pop graphic-context
MVG
}

# authentic.bmp: the signed sheet with a green check mark.
bmp authentic.bmp 32 32 "
push graphic-context
  translate 3,2
$(sheet_mvg)
pop graphic-context
fill '$GREEN' stroke '$GREEN_DARK' stroke-width 1
circle 23,23 23,31
fill none stroke '#FFFFFF' stroke-width 2.4 stroke-linecap round stroke-linejoin round
polyline 19,23.5 22,26.5 27.5,19.5
"

# modified.bmp: the signed sheet with a red cross.
bmp modified.bmp 32 32 "
push graphic-context
  translate 3,2
$(sheet_mvg)
pop graphic-context
fill '$RED' stroke '$RED_DARK' stroke-width 1
circle 23,23 23,31
stroke '#FFFFFF' stroke-width 2.4 stroke-linecap round
line 19.5,19.5 26.5,26.5
line 26.5,19.5 19.5,26.5
"

# about.bmp: the product, a signed sheet under a seal, twice the size.
bmp about.bmp 64 64 "
push graphic-context
  translate 6,3
  scale 2,2
$(sheet_mvg)
pop graphic-context
push graphic-context
  stroke-linejoin round
  fill '$RED' stroke '$RED_DARK' stroke-width 0.8
  polygon 42,50 37,63 41,61 44,64 47,52
  polygon 52,50 57,63 53,61 50,64 47,52
  fill '$AMBER' stroke '$AMBER_DARK' stroke-width 1.2
  circle 47,46 47,57
  fill none stroke '#FCE3AE' stroke-width 1
  circle 47,46 47,54
  fill '#F7C96E' stroke '$AMBER_DARK' stroke-width 0.8
  polygon 47,40.5 48.6,44.2 52.5,44.4 49.5,46.9 50.4,50.7 47,48.6 43.6,50.7 44.5,46.9 41.5,44.4 45.4,44.2
pop graphic-context
"
