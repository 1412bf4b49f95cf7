#!/usr/bin/env bash
# Regenerates the tool's sound and picture resources into resources/:
#   s0 .. s9          the spoken digits "zero" .. "nine"
#   Click             a short click
#   ding2             the signal tone
#   newPESTGraphic.jpg the start picture shown in the graph area
#
# The sounds are plain PCM WAV files (RIFF/WAVE, 16-bit, mono, 22050 Hz) with the
# canonical 44-byte header ("fmt " then "data"); the tool reads each clip's
# duration from that header. The files have no extension because the tool looks
# them up by these exact names.
#
# Needs espeak-ng, sox and ImageMagick (tools/deps.sh installs them). The output
# is committed, so building the tool needs none of them. Runs from any directory.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/../resources"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

convert_bin=/usr/bin/convert   # /usr/local/bin/convert on our machines is not ImageMagick
for tool in espeak-ng sox soxi; do
  command -v "$tool" >/dev/null || { echo "make-resources: $tool not found" >&2; exit 1; }
done
[ -x "$convert_bin" ] || { echo "make-resources: $convert_bin not found" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export LC_ALL=C
rate=22050
# -R: repeatable (fixed random seed); -D: no dither, so silence stays digital silence.
sox_q=(sox -R -D -V1)
wav_fmt=(-t wav -e signed-integer -b 16 -c 1 -r "$rate")

# Checks that a file is a 16-bit mono PCM WAV whose "data" chunk starts at byte 36.
check_wav() {
  local f="$1"
  [ "$(head -c 4 "$f")" = "RIFF" ] &&
    [ "$(dd if="$f" bs=1 skip=8 count=8 status=none)" = "WAVEfmt " ] &&
    [ "$(dd if="$f" bs=1 skip=36 count=4 status=none)" = "data" ] ||
    { echo "make-resources: $f has no canonical 44-byte WAV header" >&2; exit 1; }
}

# --- Spoken digits -----------------------------------------------------------
# espeak-ng speaks the word; sox trims leading and trailing silence, fades the
# first 3 ms and last 10 ms so the clip starts and ends without a click, pads it
# with 5 ms of silence before and after, and normalises the peak to -3 dB. No
# longer silence follows the word: the spoken read-out starts the next digit when
# the mixer has played this clip to its end, and silence there would only be a pause.
words=(zero one two three four five six seven eight nine)
for i in "${!words[@]}"; do
  raw="$work/raw$i.wav"
  espeak-ng -v en -s 160 -a 120 -w "$raw" "${words[$i]}"
  # Two passes: after the silence effect the length is unknown, and fade needs it.
  "${sox_q[@]}" "$raw" "${wav_fmt[@]}" "$work/trim$i.wav" \
    silence 1 0.005 0.5% reverse silence 1 0.005 0.5% reverse
  "${sox_q[@]}" "$work/trim$i.wav" "${wav_fmt[@]}" "$work/s$i" \
    fade h 0.003 -0 0.01 pad 0.005 0.005 norm -3
done

# --- Click -------------------------------------------------------------------
# A 15 ms burst: a 2.5 kHz tone and a little noise under a steep decay, and the
# same 5 ms of trailing silence as the digits.
"${sox_q[@]}" -n "${wav_fmt[@]}" "$work/click_tone.wav" synth 0.015 sine 2500
"${sox_q[@]}" -n "${wav_fmt[@]}" "$work/click_noise.wav" synth 0.015 whitenoise vol 0.3
"${sox_q[@]}" -m "$work/click_tone.wav" "$work/click_noise.wav" "${wav_fmt[@]}" "$work/Click" \
  fade h 0.0005 -0 0.0145 norm -3 pad 0 0.005

# --- Ding ----------------------------------------------------------------------
# An 880 Hz sine with a quieter octave partial that dies away sooner. A 4 ms
# attack, then an exponential decay (sox's logarithmic fade is exponential in
# amplitude: 100 dB over the fade length).
"${sox_q[@]}" -n "${wav_fmt[@]}" "$work/ding_a.wav" synth 0.6 sine 880 fade l 0.004 -0 0.596
"${sox_q[@]}" -n "${wav_fmt[@]}" "$work/ding_b.wav" synth 0.6 sine 1760 fade l 0.004 0.35 0.346 pad 0 0.25 vol 0.35
"${sox_q[@]}" -m "$work/ding_a.wav" "$work/ding_b.wav" "${wav_fmt[@]}" "$work/ding2" \
  trim 0 0.6 norm -3 pad 0 0.005

for f in s0 s1 s2 s3 s4 s5 s6 s7 s8 s9 Click ding2; do
  check_wav "$work/$f"
done

# --- Start picture ---------------------------------------------------------------
# The main window draws it at (0,0) in its own size and shows only the top-left
# 378 x 198 pixels, so it is made exactly that size.
W=378 H=198
# An S-shaped psychometric curve (logistic) across the lower part of the picture.
# Drawn with round joins: with the default miter joins ImageMagick 6 strokes a
# wide open path as if it were closed.
curve="$(awk -v w="$W" 'BEGIN {
  x0 = 24; x1 = w - 24; ytop = 100; ybot = 180;
  for (x = x0; x <= x1; x += 3) {
    t = (x - (x0 + x1) / 2) / 28.0;
    p = 1 / (1 + exp(-t));
    printf "%s%d,%.1f", (x == x0 ? "M " : " L "), x, ybot - p * (ybot - ytop);
  }
}')"
# Threshold marker: where the curve crosses 50%.
mid_x=$(( W / 2 )); mid_y=140

"$convert_bin" -size "${W}x${H}" xc:white \
  -fill none -stroke '#2c5d8a' -strokewidth 2 -draw "rectangle 1,1 $((W - 2)),$((H - 2))" \
  -stroke '#c8d2dc' -strokewidth 1 \
  -draw "line 24,180 $((W - 24)),180" -draw "line 24,100 24,180" \
  -stroke '#9aa6b2' -strokewidth 1 -draw "stroke-dasharray 3 3 line 24,$mid_y $mid_x,$mid_y" \
  -draw "stroke-dasharray 3 3 line $mid_x,$mid_y $mid_x,180" \
  -stroke '#c0392b' -strokewidth 3 -fill none -draw "stroke-linejoin round stroke-linecap round path '$curve'" \
  -stroke none -fill '#c0392b' -draw "circle $mid_x,$mid_y $((mid_x + 4)),$mid_y" \
  -stroke none -fill '#1f3f5f' -font Liberation-Sans-Bold -pointsize 25 \
  -gravity north -annotate +0+14 'Adaptive PEST Procedure' \
  -fill '#333333' -font Liberation-Sans -pointsize 14 \
  -annotate +0+50 'Choose an estimation method and press START' \
  -gravity northwest -fill '#6b7785' -font Liberation-Sans -pointsize 10 \
  -annotate "+$((mid_x + 8))+$((mid_y + 4))" 'threshold' \
  -strip -quality 90 -sampling-factor 4:2:0 "jpeg:$work/newPESTGraphic.jpg"

# --- Install ---------------------------------------------------------------------
for f in s0 s1 s2 s3 s4 s5 s6 s7 s8 s9 Click ding2 newPESTGraphic.jpg; do
  mv -f "$work/$f" "$out/$f"
done

echo "make-resources: wrote resources to $out"
for f in s0 s1 s2 s3 s4 s5 s6 s7 s8 s9 Click ding2; do
  printf '  %-6s %s s\n' "$f" "$(soxi -D "$out/$f")"
done
