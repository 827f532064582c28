#!/usr/bin/env bash
# Draws the signature wizard's bitmaps and icons into this folder (the two icons of the certificate
# dialog, which the control shows too, into certinfo/res).
#
# The build uses the .bmp and .ico files committed next to this script; run it
# again only after changing a picture here. Needs ImageMagick 6 (`convert`),
# nothing else: the pictures are plain -draw primitives (MVG) and the 16 x 16
# icon images are pixel grids read as XPM; there is no text, so no fonts.
#
# Bitmaps are written as uncompressed 24-bit bottom-up BMP3 files, which
# windres, LoadImage and LoadBitmap all read. Icons hold one 32-bit image with
# alpha per size; line widths are chosen per size so that nothing blurs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

CONVERT=${CONVERT:-convert}

# Palette.
NAVY='#1F4E8C'      # signature ink, pen grip, accents
NAVY_DARK='#143765'
MID='#4F86C6'       # mid blue
PALE='#C9D8EC'      # pale blue lines on paper
AMBER='#E8A23A'     # pen nib, seal
AMBER_DARK='#A8680F'
RED='#B8432F'       # seal ribbons
FACE='#F0F0F0'      # dialog face behind the device pictures

# bmp NAME WIDTH HEIGHT BACKGROUND MVG
# BACKGROUND is anything convert takes as an image source (xc:..., gradient:...).
bmp() {
    local name=$1 w=$2 h=$3 bg=$4 mvg=$5
    "$CONVERT" -size "${w}x${h}" "$bg" -draw "$mvg" \
        -alpha off -depth 8 -type TrueColor -compress None "BMP3:$here/$name"
}

# png_layer FILE SIZE MVG -- one transparent icon image
png_layer() {
    local file=$1 size=$2 mvg=$3
    "$CONVERT" -size "${size}x${size}" xc:none -draw "$mvg" -depth 8 "PNG32:$file"
}

# grid_layer FILE -- a small icon image drawn pixel by pixel: reads rows of
# palette letters from stdin (one letter a pixel, '.' transparent) and writes
# them through an XPM image, which convert reads natively.
grid_layer() {
    local file=$1 rows w h
    rows=$(cat)
    w=$(head -n 1 <<<"$rows" | tr -d '\n' | wc -c)
    h=$(wc -l <<<"$rows")
    {
        echo '/* XPM */'
        echo 'static char *icon[] = {'
        echo "\"$w $h 15 1\","
        local entry
        for entry in '. None' 'o #5F7A9E' 'w #FFFFFF' 'f #D3DEEC' 'p #C9D8EC' \
                     'q #9DB0C8' "n $NAVY" "g $NAVY_DARK" 'k #0E2748' "h $MID" \
                     "a $AMBER" 'l #F6C872' "d $AMBER_DARK" "r $RED" 'R #7E2A1E'; do
            echo "\"${entry%% *} c ${entry#* }\","
        done
        local row
        while IFS= read -r row; do printf '"%s",\n' "$row"; done <<<"$rows"
        echo '};'
    } >"$tmp/grid.xpm"
    "$CONVERT" "$tmp/grid.xpm" -depth 8 "PNG32:$file"
}

# ico NAME LAYER... -- packs the given PNG layers into one icon file
ico() {
    local name=$1
    shift
    "$CONVERT" "$@" "ICO:$here/$name"
}

# ---------------------------------------------------------------------------
# Shared pieces (MVG fragments). Each is drawn in its own local coordinates;
# callers place it with translate/rotate/scale.

# A fountain pen lying along +x with the nib's point at 0,0; about 124 long.
pen_mvg() {
    cat <<EOF
push graphic-context
  stroke-linejoin round
  # soft shadow below the pen
  push graphic-context
    translate 3,4
    fill rgba(0,0,0,0.22) stroke none
    path 'M 0,0 C 6,-3 14,-6.5 22,-6.5 L 118,-7.5 C 124,-7.5 124,7.5 118,7.5 L 22,6.5 C 14,6.5 6,3 0,0 Z'
  pop graphic-context
  # nib
  fill '$AMBER' stroke '$AMBER_DARK' stroke-width 0.8
  path 'M 0,0 C 6,-2.5 13,-6.5 23,-6.5 L 23,6.5 C 13,6.5 6,2.5 0,0 Z'
  fill '#F6C872' stroke none
  path 'M 3,-0.6 C 8,-3 14,-5.2 22,-5.2 L 22,-2.5 C 14,-2.5 8,-1.2 3,-0.6 Z'
  stroke '$AMBER_DARK' stroke-width 0.9 stroke-linecap round
  line 2.5,0 15,0
  fill '$AMBER_DARK' stroke none
  circle 16,0 17.4,0
  # grip section
  fill '$NAVY_DARK' stroke none
  roundrectangle 22,-6.8 38,6.8 2,2
  fill rgba(255,255,255,0.18)
  rectangle 24,-5 36,-3
  # gold ring
  fill '$AMBER' stroke '$AMBER_DARK' stroke-width 0.6
  rectangle 38,-7.4 41,7.4
  # barrel
  fill '#F4F7FB' stroke '#8EA5C3' stroke-width 0.8
  path 'M 41,-7.6 L 116,-7.6 C 123,-7.6 123,7.6 116,7.6 L 41,7.6 Z'
  stroke '#FFFFFF' stroke-width 2.2 stroke-linecap round
  line 46,-4.2 114,-4.2
  stroke '#D6E0EC' stroke-width 2
  line 46,4.4 114,4.4
  # cap band and clip
  fill '$NAVY' stroke none
  rectangle 84,-7.6 88,7.6
  fill '#DDE5EF' stroke '#8EA5C3' stroke-width 0.7
  roundrectangle 90,-10.5 116,-7 1.6,1.6
  circle 113,-8.8 114.6,-8.8
pop graphic-context
EOF
}

# A wax-style seal, medallion centred on 0,0 with radius about 11, ribbons below.
seal_mvg() {
    cat <<EOF
push graphic-context
  stroke-linejoin round
  fill '$RED' stroke '#7E2A1E' stroke-width 0.6
  polygon -7,4 -12,19 -8.5,17 -6,21 -1,7
  polygon 7,4 12,19 8.5,17 6,21 1,7
  fill rgba(0,0,0,0.18) stroke none
  circle 1,1.5 1,12.5
  fill '$AMBER' stroke '$AMBER_DARK' stroke-width 1
  circle 0,0 0,11
  fill none stroke '#FCE3AE' stroke-width 0.9
  circle 0,0 0,8
  fill '#F7C96E' stroke '$AMBER_DARK' stroke-width 0.7
  polygon 0,-5.5 1.6,-1.8 5.5,-1.6 2.5,0.9 3.4,4.7 0,2.6 -3.4,4.7 -2.5,0.9 -5.5,-1.6 -1.6,-1.8
pop graphic-context
EOF
}

# A sheet of paper 84 x 108 centred on 0,0, folded at the top right, with a
# few lines of text, a signature line and a seal. The signature stroke ends at
# 10,24 (where the pen sits).
page_mvg() {
    cat <<EOF
push graphic-context
  stroke-linejoin round
  fill rgba(0,0,0,0.25) stroke none
  polygon -39,-50 31,-50 46,-35 46,58 -39,58
  fill '#FFFFFF' stroke '#B9C8DC' stroke-width 0.8
  polygon -42,-54 28,-54 42,-40 42,54 -42,54
  fill '#D8E2EF' stroke '#B9C8DC' stroke-width 0.8
  polygon 28,-54 28,-40 42,-40
  # heading and text
  stroke-linecap round
  stroke '$NAVY' stroke-width 3.2
  line -33,-43 4,-43
  stroke '$PALE' stroke-width 2.2
  line -33,-32 20,-32
  line -33,-25 33,-25
  line -33,-18 28,-18
  line -33,-11 33,-11
  line -33,-4 14,-4
  line -33,6 33,6
  line -33,13 22,13
  # signature line and signature
  stroke '#9DB0C8' stroke-width 0.9
  line -34,37 14,37
  fill none stroke '$NAVY' stroke-width 1.9
  path 'M -31,33 C -31,22 -26,15 -24,18 C -22,21 -29,31 -27,35 C -25,38 -20,26 -17,25 C -14,24 -17,33 -14,33 C -11,33 -9,26 -6,26 C -3,26 -6,32 -3,32 C 0,32 2,27 5,27 C 8,27 6,31 8,30 C 9,29 9.5,26 10,24'
  path 'M -33,29 C -20,28 -8,27 4,21'
pop graphic-context
push graphic-context
  translate 27,39
  scale 0.95,0.95
$(seal_mvg)
pop graphic-context
EOF
}

# ---------------------------------------------------------------------------
# watermark.bmp -- the tall picture at the left of the welcome and finish
# pages: a signed document with a seal, and the pen that signed it.

watermark_mvg() {
    cat <<EOF
# large soft arcs to break up the gradient
fill rgba(255,255,255,0.05) stroke none
circle 150,40 150,150
circle -10,250 -10,330
fill none stroke rgba(255,255,255,0.10) stroke-width 2 stroke-linecap round
path 'M -10,268 C 30,240 60,300 95,262 C 120,236 140,262 176,238'
stroke rgba(255,255,255,0.07) stroke-width 1.4
path 'M -10,284 C 36,258 64,318 104,280 C 130,256 148,280 176,258'
push graphic-context
  translate 80,138
  rotate -7
$(page_mvg)
  push graphic-context
    translate 10,24
    rotate -53
$(pen_mvg)
  pop graphic-context
pop graphic-context
EOF
}

bmp watermark.bmp 164 314 "gradient:#3470B5-#0F2C55" "$(watermark_mvg)"

# ---------------------------------------------------------------------------
# header.bmp -- the small picture at the top right of the interior pages, on
# the white header band: a pen nib over a signature stroke.

header_mvg() {
    cat <<EOF
stroke-linejoin round
stroke '$PALE' stroke-width 1.2
line 3,44.5 46,44.5
fill none stroke '$NAVY' stroke-width 2.3 stroke-linecap round
path 'M 4,39 C 4,29 8,23 10,26 C 12,29 5,38 8,40 C 11,42 13,33 15.5,33 C 18,33 15.5,39 18,39 C 20,39 21,35 23,34'
push graphic-context
  translate 23,34
  rotate -58
  fill rgba(0,0,0,0.14) stroke none
  path 'M 3,3 C 8,0 14,-4.5 23,-4.5 L 32,-4.5 L 32,9.5 L 23,9.5 C 14,9.5 8,5 3,3 Z'
  fill '$AMBER' stroke '$AMBER_DARK' stroke-width 0.9
  path 'M 0,0 C 6,-2.5 12,-7 22,-7 L 22,7 C 12,7 6,2.5 0,0 Z'
  fill '#F8D28A' stroke none
  path 'M 3.5,-0.7 C 8,-3 13,-5.6 21,-5.6 L 21,-2.6 C 13,-2.6 8,-1.3 3.5,-0.7 Z'
  stroke '$AMBER_DARK' stroke-width 1.1 stroke-linecap round
  line 2.5,0 14,0
  fill '$AMBER_DARK' stroke none
  circle 15.5,0 17.3,0
  fill '$NAVY_DARK'
  roundrectangle 21,-6.6 31,6.6 2.5,2.5
  fill rgba(255,255,255,0.25)
  rectangle 23,-4.6 29,-2.8
pop graphic-context
EOF
}

bmp header.bmp 49 49 "xc:#FFFFFF" "$(header_mvg)"

# ---------------------------------------------------------------------------
# welcome.bmp -- the same scene for the welcome and finish pages, complete on
# its own: the signed document, the pen, and a padlock badge for the key that
# protects the signature file.

# A padlock centred on 0,0, about 22 wide and 28 tall.
padlock_mvg() {
    cat <<EOF
push graphic-context
  stroke-linejoin round
  fill none stroke '#C7D3E3' stroke-width 3.6 stroke-linecap butt
  path 'M -6.5,-1 L -6.5,-7 C -6.5,-16 6.5,-16 6.5,-7 L 6.5,-1'
  stroke '#FFFFFF' stroke-width 1.2
  path 'M -7.3,-2 L -7.3,-7 C -7.3,-13 -3,-14.8 0,-14.8'
  fill '$AMBER' stroke '$AMBER_DARK' stroke-width 0.9
  roundrectangle -11,-2 11,14 2.5,2.5
  fill rgba(255,255,255,0.35) stroke none
  rectangle -9,0 9,2
  fill '#5A3606'
  circle 0,4.5 0,7.2
  polygon -1.5,5.5 1.5,5.5 2.2,11 -2.2,11
pop graphic-context
EOF
}

welcome_mvg() {
    cat <<EOF
fill rgba(255,255,255,0.05) stroke none
circle 20,30 20,130
circle 170,300 170,390
fill none stroke rgba(255,255,255,0.10) stroke-width 2 stroke-linecap round
path 'M -10,250 C 30,222 60,282 95,244 C 120,218 140,244 176,220'
stroke rgba(255,255,255,0.07) stroke-width 1.4
path 'M -10,266 C 36,240 64,300 104,262 C 130,238 148,262 176,240'
push graphic-context
  translate 84,130
  rotate 4
$(page_mvg)
  push graphic-context
    translate 10,24
    rotate -62
$(pen_mvg)
  pop graphic-context
pop graphic-context
# security badge over the lower left corner of the page
push graphic-context
  translate 44,200
  fill rgba(0,0,0,0.25) stroke none
  circle 2,3 2,23
  fill '$NAVY' stroke '#FFFFFF' stroke-width 2.4
  circle 0,0 0,20
  fill none stroke rgba(255,255,255,0.35) stroke-width 1
  circle 0,0 0,16
  translate 0,1
$(padlock_mvg)
pop graphic-context
EOF
}

bmp welcome.bmp 164 314 "gradient:#3470B5-#0F2C55" "$(welcome_mvg)"

# ---------------------------------------------------------------------------
# Handheld pictures for the "capture on a handheld" pages, 96 x 120 on the
# dialog face colour so that they blend into the page.

# A Palm-style organiser, 42 x 88 with its top left corner at 0,0. The screen
# area is 28 x 36 at 7,10; callers draw the screen's content after this.
palm_mvg() {
    cat <<EOF
push graphic-context
  stroke-linejoin round
  fill rgba(0,0,0,0.16) stroke none
  roundrectangle 2,2 44,90 8,8
  fill '#A7B0BB' stroke '#5D6773' stroke-width 1
  roundrectangle 0,0 42,88 8,8
  fill '#BEC6CF' stroke none
  roundrectangle 2,2 40,12 6,6
  fill rgba(255,255,255,0.45)
  rectangle 2.5,14 3.5,76
  # screen bezel and glass
  fill '#3A4149'
  roundrectangle 5,8 37,48 2,2
  fill '#A9C79A'
  rectangle 7,10 35,46
  fill rgba(0,0,0,0.12)
  rectangle 7,10 35,11.5
  rectangle 7,10 8.2,46
  # handwriting area
  fill '#8E98A4'
  roundrectangle 6,51 36,64 2,2
  fill '#C5CCD4'
  rectangle 13,52.5 29,62.5
  fill '#5D6773'
  circle 9.5,54.8 9.5,56.2
  circle 9.5,60.2 9.5,61.6
  circle 32.5,54.8 32.5,56.2
  circle 32.5,60.2 32.5,61.6
  stroke '#9AA3AE' stroke-width 0.8
  line 21,53 21,62
  # hardware buttons and scroll rocker
  stroke '#5D6773' stroke-width 0.8
  fill '#7C8691'
  circle 6.8,73 6.8,75.8
  circle 13.6,75 13.6,77.8
  circle 28.4,75 28.4,77.8
  circle 35.2,73 35.2,75.8
  fill '#6A7480'
  roundrectangle 18.5,69 23.5,80 2.5,2.5
  stroke '#9AA3AE' stroke-width 0.6
  line 19.2,74.5 22.8,74.5
pop graphic-context
EOF
}

# Application launcher rows on the organiser screen (7,10 to 35,46).
palm_screen_list_mvg() {
    cat <<EOF
fill '#3E5C35' stroke none
path 'M 7,10 L 20,10 L 22,14 L 7,14 Z'
stroke '#3E5C35' stroke-width 0.8
line 7,14 35,14
stroke none fill '#2F4828'
roundrectangle 10,18 16,24 1,1
roundrectangle 18,18 24,24 1,1
roundrectangle 26,18 32,24 1,1
roundrectangle 10,31 16,37 1,1
roundrectangle 18,31 24,37 1,1
fill '#6E8C62'
rectangle 10,26 16,27
rectangle 18,26 24,27
rectangle 26,26 32,27
rectangle 10,39 16,40
rectangle 18,39 24,40
EOF
}

# The cradle, drawn in two pieces around the organiser: the back rest first,
# the front with the sync button over the organiser's bottom edge.
# cradle_back_mvg/cradle_front_mvg take the sync button's fill colour.
cradle_back_mvg() {
    cat <<EOF
stroke-linejoin round
# cable out of the back of the cradle
fill none stroke '#4B535D' stroke-width 3 stroke-linecap round
path 'M 74,102 C 86,102 84,86 96,84'
stroke '#6C7581' stroke-width 1
path 'M 74,101.4 C 86,101.4 84,85.4 96,83.4'
fill rgba(0,0,0,0.14) stroke none
ellipse 48,114 38,4.5 0,360
fill '#4E5661' stroke '#3A4149' stroke-width 1
roundrectangle 29,78 67,100 5,5
EOF
}

cradle_front_mvg() {
    local button=$1
    cat <<EOF
stroke-linejoin round
fill '#5E6774' stroke '#3A4149' stroke-width 1
path 'M 14,112 L 18,94 C 19,91 21,90 24,90 L 72,90 C 75,90 77,91 78,94 L 82,112 C 82,114 81,115 79,115 L 17,115 C 15,115 14,114 14,112 Z'
fill '#7A8491' stroke none
path 'M 19,95 C 20,92.5 21.5,92 24,92 L 72,92 C 74.5,92 76,92.5 77,95 Z'
fill rgba(255,255,255,0.18)
rectangle 17,108 79,109
fill '$button' stroke '#2E343B' stroke-width 0.8
circle 48,103 48,107
fill rgba(255,255,255,0.45) stroke none
ellipse 47,101.6 2,1.2 0,360
EOF
}

palm_cradle_mvg() {
    cat <<EOF
$(cradle_back_mvg)
push graphic-context
  translate 27,6
$(palm_mvg)
$(palm_screen_list_mvg)
pop graphic-context
$(cradle_front_mvg '#8A949F')
EOF
}

bmp palm-cradle.bmp 96 120 "xc:$FACE" "$(palm_cradle_mvg)"

# palm-hotsync.bmp -- the same cradle with its sync button lit and arrows for
# the transfer; the organiser's screen shows the sync symbol.
palm_screen_sync_mvg() {
    cat <<EOF
fill none stroke '#2F4828' stroke-width 2.2 stroke-linecap butt
path 'M 14.5,24 A 7,7 0 0 1 26.5,23'
path 'M 27.5,32 A 7,7 0 0 1 15.5,33'
fill '#2F4828' stroke none
polygon 24,20 30,21 27.5,27
polygon 18,36 12,35 14.5,29
fill '#6E8C62'
rectangle 11,41 31,42.5
fill '#2F4828'
rectangle 11,41 23,42.5
EOF
}

# A two-way transfer arrow pair, centred on 0,0.
transfer_arrows_mvg() {
    cat <<EOF
stroke-linejoin round
fill '$MID' stroke '$NAVY' stroke-width 0.8
polygon -3.5,-14 -8,-8 -5.2,-8 -5.2,2 -1.8,2 -1.8,-8 1,-8
polygon 3.5,14 8,8 5.2,8 5.2,-2 1.8,-2 1.8,8 -1,8
EOF
}

palm_hotsync_mvg() {
    cat <<EOF
$(cradle_back_mvg)
push graphic-context
  translate 27,6
$(palm_mvg)
$(palm_screen_sync_mvg)
pop graphic-context
$(cradle_front_mvg "$AMBER")
# glow around the lit button
fill rgba(255,196,80,0.30) stroke none
circle 48,103 48,109.5
fill none stroke rgba(232,162,58,0.55) stroke-width 1
circle 48,103 48,111.5
push graphic-context
  translate 83,48
$(transfer_arrows_mvg)
pop graphic-context
push graphic-context
  translate 13,48
$(transfer_arrows_mvg)
pop graphic-context
EOF
}

bmp palm-hotsync.bmp 96 120 "xc:$FACE" "$(palm_hotsync_mvg)"

# palm-signing.bmp -- the organiser on its own, a stylus writing a signature
# into a box on its screen.
palm_screen_sign_mvg() {
    cat <<EOF
fill '#3E5C35' stroke none
path 'M 7,10 L 22,10 L 24,14 L 7,14 Z'
fill '#C3DBB5' stroke '#3E5C35' stroke-width 0.8
rectangle 9,18 33,40
stroke '#6E8C62' stroke-width 0.6
line 11,35 31,35
fill none stroke '#1E3318' stroke-width 1.2 stroke-linecap round stroke-linejoin round
path 'M 11,33 C 11,26 14,21 15.5,23 C 17,25 12,32 14,33.5 C 16,35 17.5,28 19.5,28 C 21.5,28 19.5,33 21.5,33 C 23.5,33 24,29 26,29'
fill '#3E5C35' stroke none
rectangle 9,42 19,45
rectangle 23,42 33,45
EOF
}

# A stylus with its point at 0,0, lying along +x, about 70 long.
stylus_mvg() {
    cat <<EOF
stroke-linejoin round
fill rgba(0,0,0,0.18) stroke none
polygon 2,3 10,0.5 72,0.5 72,6.5 10,5.5
fill '#4B535D' stroke '#2E343B' stroke-width 0.6
polygon 0,0 9,-2.2 9,2.2
fill '#D5DCE4' stroke '#7D8894' stroke-width 0.7
rectangle 9,-2.6 70,2.6
fill '#FFFFFF' stroke none
rectangle 11,-1.8 68,-0.8
fill '#7D8894'
rectangle 20,-2.6 22,2.6
EOF
}

palm_signing_mvg() {
    cat <<EOF
push graphic-context
  translate 22,10
  scale 1.12,1.12
$(palm_mvg)
$(palm_screen_sign_mvg)
  push graphic-context
    translate 26,29
    rotate -48
$(stylus_mvg)
  pop graphic-context
pop graphic-context
EOF
}

bmp palm-signing.bmp 96 120 "xc:$FACE" "$(palm_signing_mvg)"

# wince-device.bmp -- a Pocket PC style handheld: taller screen with the blue
# start bar across its top, joined to the computer by its sync cable.

# 46 x 96 with its top left corner at 0,0; the screen is 5,10 to 41,62.
pocketpc_mvg() {
    cat <<EOF
push graphic-context
  stroke-linejoin round
  fill rgba(0,0,0,0.16) stroke none
  roundrectangle 2,2 48,98 7,7
  fill '#66707C' stroke '#363D45' stroke-width 1
  roundrectangle 0,0 46,96 7,7
  fill '#B9C2CC' stroke none
  roundrectangle 2,2 44,94 6,6
  fill '#CFD6DE'
  rectangle 3,4 43,6
  # speaker slot and status light
  stroke '#6A7480' stroke-width 1.2 stroke-linecap round
  line 18,4.5 28,4.5
  fill '$AMBER' stroke none
  circle 38,4.5 38,5.7
  # screen
  fill '#2F353C'
  roundrectangle 3.5,8.5 42.5,63.5 1.5,1.5
  fill '#F7F9FC'
  rectangle 5,10 41,62
  # start bar
  fill '$NAVY'
  rectangle 5,10 41,16
  fill '#FFFFFF'
  circle 8.5,13 8.5,14.8
  fill '#9DB9E0'
  rectangle 12,12.5 24,13.5
  rectangle 33,12.5 39,13.5
  # signature box on the page
  fill '#E6EDF6' stroke '#9DB0C8' stroke-width 0.7
  rectangle 8,24 38,48
  stroke '#9DB0C8' stroke-width 0.6
  line 10,43 36,43
  fill none stroke '$NAVY' stroke-width 1.3 stroke-linecap round
  path 'M 11,41 C 11,33 14.5,27 16,30 C 17.5,33 12.5,40 14.5,41.5 C 16.5,43 18,35 20.5,35 C 23,35 20.5,40.5 23,40.5 C 25.5,40.5 26,36 28.5,36 C 31,36 29.5,40 32,39.5 C 33.5,39 34.5,37 35,35'
  fill '#C9D3DF' stroke none
  rectangle 8,19 30,21
  # command bar with keyboard button
  fill '#D9DFE7'
  rectangle 5,56 41,62
  fill '#FFFFFF' stroke '#7D8894' stroke-width 0.6
  rectangle 32,57.2 39,60.8
  stroke '#7D8894' stroke-width 0.5
  line 33.5,59 37.5,59
  # navigation pad and buttons
  fill '#8F99A5' stroke '#4E5661' stroke-width 0.8
  circle 23,78 23,86
  fill '#C7CED7' stroke '#6A7480' stroke-width 0.7
  circle 23,78 23,82.5
  fill '#7D8894' stroke '#4E5661' stroke-width 0.7
  roundrectangle 4,72 11,77 2.4,2.4
  roundrectangle 5,81 12,86 2.4,2.4
  roundrectangle 35,72 42,77 2.4,2.4
  roundrectangle 34,81 41,86 2.4,2.4
pop graphic-context
EOF
}

wince_device_mvg() {
    cat <<EOF
stroke-linejoin round
# sync cable from the bottom connector to a plug at the right
fill none stroke '#3F4750' stroke-width 3 stroke-linecap round
path 'M 48,100 C 48,112 58,112 70,112'
stroke '#737D89' stroke-width 0.9
path 'M 47,100 C 47,111.3 58,111.3 70,111.3'
fill '#55606B' stroke '#363D45' stroke-width 0.8
roundrectangle 69,108.5 82,115.5 1.5,1.5
fill '#C9D0D8' stroke '#7D8894' stroke-width 0.6
rectangle 82,109.5 89,114.5
fill '#7D8894' stroke none
rectangle 84,111 85.5,113
rectangle 86.5,111 88,113
push graphic-context
  translate 25,4
$(pocketpc_mvg)
  fill '#363D45' stroke none
  rectangle 19,95 27,98
pop graphic-context
EOF
}

bmp wince-device.bmp 96 120 "xc:$FACE" "$(wince_device_mvg)"

# ---------------------------------------------------------------------------
# Icons. Each is laid out on a 48 unit grid and drawn at each size with line
# widths picked for that size, so the thin strokes stay crisp at 16 x 16.

# wizard.ico -- the program icon: a pen nib finishing a blue signature on the
# corner of a white page.
# wizard_icon_mvg SIZE INK_WIDTH OUTLINE_WIDTH TEXT_LINES(0/1)
wizard_icon_mvg() {
    local size=$1 ink=$2 outline=$3 text=$4
    local k
    k=$(awk -v s="$size" 'BEGIN { printf "%.6f", s / 48 }')
    cat <<EOF
scale $k,$k
stroke-linejoin round
fill '#FFFFFF' stroke '#5F7A9E' stroke-width $outline
polygon 4,4 26,4 34,12 34,45 4,45
fill '#D3DEEC'
polygon 26,4 26,12 34,12
EOF
    if [ "$text" = 1 ]; then
        cat <<EOF
stroke '$PALE' stroke-width 2.4 stroke-linecap butt
line 9,12 21,12
line 9,18 28,18
line 9,24 22,24
EOF
    fi
    cat <<EOF
fill none stroke '$NAVY' stroke-width $ink stroke-linecap round
path 'M 8,40 C 8,31 12,26 14,29 C 16,32 10,39 13,40.5 C 16,42 17,34 19.5,34 C 22,34 19.5,40 22,40 C 24,40 24.5,37 26,36'
push graphic-context
  translate 26,36
  rotate -58
  stroke-linejoin round
  fill '$AMBER' stroke '$AMBER_DARK' stroke-width $outline
  path 'M 0,0 C 5,-2.5 9,-6 15,-6 L 15,6 C 9,6 5,2.5 0,0 Z'
  fill '#F6C872' stroke none
  path 'M 3,-0.8 C 6,-2.6 9.5,-4.6 14,-4.6 L 14,-2.2 C 9.5,-2.2 6,-1.4 3,-0.8 Z'
  stroke '$AMBER_DARK' stroke-width $outline stroke-linecap round
  line 2,0 9.5,0
  fill '$NAVY_DARK' stroke '#0E2748' stroke-width $outline
  roundrectangle 15,-5.6 28,5.6 2.5,2.5
  fill '$MID' stroke none
  rectangle 17,-3.6 26,-2
  fill '$AMBER' stroke '$AMBER_DARK' stroke-width $outline
  rectangle 14.5,-6.2 17,6.2
pop graphic-context
EOF
}

# field.ico -- rows of the signature file information list: a small card
# with a signature line.
# field_icon_mvg SIZE INK_WIDTH OUTLINE_WIDTH
field_icon_mvg() {
    local size=$1 ink=$2 outline=$3
    local k
    k=$(awk -v s="$size" 'BEGIN { printf "%.6f", s / 48 }')
    cat <<EOF
scale $k,$k
stroke-linejoin round
fill '#FFFFFF' stroke '#5F7A9E' stroke-width $outline
roundrectangle 3,7.5 45,40.5 3,3
fill '$NAVY' stroke none
path 'M 3,10.5 C 3,8.5 4.5,7.5 6,7.5 L 42,7.5 C 43.5,7.5 45,8.5 45,10.5 L 45,16 L 3,16 Z'
fill '$PALE'
rectangle 9,20 33,23
fill '#9DB0C8'
rectangle 9,36 39,37.5
fill none stroke '$NAVY' stroke-width $ink stroke-linecap round
path 'M 10,34 C 10,28 13,25 14.5,27 C 16,29 12,33.5 14,34.5 C 16,35.5 17,30 19.5,30 C 22,30 19.5,34 22,34 C 24.5,34 25,31 28,30'
EOF
}

# certificate.ico -- a certificate: bordered paper, a seal and its ribbons.
# certificate_icon_mvg SIZE OUTLINE_WIDTH DETAIL(0/1)
certificate_icon_mvg() {
    local size=$1 outline=$2 detail=$3
    local k
    k=$(awk -v s="$size" 'BEGIN { printf "%.6f", s / 48 }')
    cat <<EOF
scale $k,$k
stroke-linejoin round
fill '#FFFFFF' stroke '#5F7A9E' stroke-width $outline
rectangle 2,4 46,35
fill '$NAVY' stroke none
rectangle 8,10 32,13
fill '$PALE'
rectangle 8,17 40,19.5
rectangle 8,23 24,25.5
EOF
    if [ "$detail" = 1 ]; then
        cat <<EOF
fill none stroke '$PALE' stroke-width 1
rectangle 4.5,6.5 43.5,32.5
EOF
    fi
    cat <<EOF
fill '$RED' stroke '#7E2A1E' stroke-width $outline
polygon 30,31 27,44 30.5,41.5 33,45 35,34
polygon 40,31 43,44 39.5,41.5 37,45 35,34
fill '$AMBER' stroke '$AMBER_DARK' stroke-width $outline
circle 35,29 35,37.5
EOF
    if [ "$detail" = 1 ]; then
        cat <<EOF
fill none stroke '#FCE3AE' stroke-width 1
circle 35,29 35,35
EOF
    fi
}

# At 16 x 16 each icon is drawn pixel by pixel.
grid_layer "$tmp/wizard-16.png" <<'EOF'
................
oooooooo........
owwwwwwoo.......
owwwwwwofo....k.
owppppwoooo..kkk
owwwwwwwwwo.khgk
owpppppppwokhggk
owwwwwwwwwolkgk.
owpppppwwwlaak..
owwwwwwwwlaad...
owwwwwwwlaad....
ownwwwwlaad.....
ownnnwwaddo.....
onwnwnadwwo.....
owwwwwdwwwo.....
ooooooooooo.....
EOF
png_layer "$tmp/wizard-32.png" 32 "$(wizard_icon_mvg 32 2.6 1.5 1)"
png_layer "$tmp/wizard-48.png" 48 "$(wizard_icon_mvg 48 2.3 1 1)"
ico wizard.ico "$tmp/wizard-16.png" "$tmp/wizard-32.png" "$tmp/wizard-48.png"

grid_layer "$tmp/field-16.png" <<'EOF'
................
................
.oooooooooooooo.
onnnnnnnnnnnnnno
onhhhhnnnnnnnnno
owwwwwwwwwwwwwwo
owppppppppwwwwwo
owwwwwwwwwwwwwwo
owwwnwwwwwwwwwwo
owwnwnwwnwwwnwwo
owwnwwnwnwnwnwwo
owqnqqqnqqqnqqwo
owwwwwwwwwwwwwwo
.oooooooooooooo.
................
................
EOF
png_layer "$tmp/field-32.png" 32 "$(field_icon_mvg 32 2.4 1.5)"
ico ../../certinfo/res/field.ico "$tmp/field-16.png" "$tmp/field-32.png"

grid_layer "$tmp/certificate-16.png" <<'EOF'
................
................
oooooooooooooooo
owwwwwwwwwwwwwwo
ownnnnnnnnwwwwwo
owwwwwwwwwwwwwwo
owppppppppppwwwo
owwwwwwwwddddwwo
owppppwwdalaadwo
owwwwwwwdaaaadwo
owwwwwwwdaaaadwo
oooooooooddddooo
.........rrrr...
........rr..rr..
........RR..RR..
................
EOF
png_layer "$tmp/certificate-32.png" 32 "$(certificate_icon_mvg 32 1.5 1)"
png_layer "$tmp/certificate-48.png" 48 "$(certificate_icon_mvg 48 1 1)"
ico ../../certinfo/res/certificate.ico "$tmp/certificate-16.png" "$tmp/certificate-32.png" "$tmp/certificate-48.png"
