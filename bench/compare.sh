#!/usr/bin/env bash
# Converts real photos to Radiance HDR with quillet, ImageMagick and libvips side by side in one
# run, next to the decoding floor (djpeg, accurate integer DCT, output discarded). Each tool runs
# once to warm up and then RUNS times (default 7), the tools taking turns, and the script prints
# the median wall time, the median peak memory and the ratios quillet/vips, quillet/ImageMagick
# and quillet/djpeg, each row marked against the goals of a plain conversion: at most 0.33 of
# vips' time, and at most 1.5 times the decoding floor on baseline JPEGs from 20 megapixels up.
# A second table does resize 50 % + frame + text watermark in quillet and the same chain in
# ImageMagick (whose border is added around the picture where quillet's frame lies inside it),
# marked against at most 0.35 of ImageMagick's time and half the peak memory of release 2.2.
# With REFERENCE=/path/to/another/quillet, both roads' files are also compared byte for byte
# with that build's (for a change that must not change the output).
# The load average is printed before and after: the figures are only as quiet as the machine.
#
# Usage: [RUNS=7] [QUILLET=build/src/app/quillet] [REFERENCE=QUILLET] bench/compare.sh [SAMPLES_FOLDER]
#   (default folder: $QUILLET_BENCH_SAMPLES, else /work/shared/samples)
set -euo pipefail
cd "$(dirname "$0")/.."

samples=${1:-${QUILLET_BENCH_SAMPLES:-/work/shared/samples}}
runs=${RUNS:-7}
reference=${REFERENCE:-}
quillet=${QUILLET:-./build/src/app/quillet}
magick=/usr/bin/convert  # ImageMagick itself, whatever else is first on PATH
vips=/usr/bin/vips
djpeg=/usr/bin/djpeg
font=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
text="Converted with Lumavane JPG to HDR"

source bench/common.sh
require_tools "$magick" "$vips" "$djpeg" /usr/bin/identify /usr/bin/time
[ -d "$samples" ] || { echo "no samples folder: $samples" >&2; exit 1; }
[ -x "$quillet" ] || ./scripts/build >/dev/null

make_scratch quillet
export XDG_CONFIG_HOME="$tmp/config"  # the default settings, whatever the user keeps

# The 24-megapixel input is the 16-megapixel photo scaled up.
"$magick" "$samples/seeding_5312x2988.jpg" -resize '6000x4000!' -quality 92 "$tmp/big_6000x4000.jpg"
inputs=("$samples/life_3088x2056_progressive.jpg" "$samples/seeding_5312x2988.jpg"
  "$samples/kleiber_6028x3391.jpg" "$tmp/big_6000x4000.jpg")

# Runs one command and appends "wall-seconds peak-kilobytes cpu-seconds" to the record file.
measure() {
  local record=$1
  shift
  /usr/bin/time -f '%e %M %U %S' -o "$tmp/last" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  awk '{print $1, $2, $3 + $4}' "$tmp/last" >>"$record"
}


# "baseline" or "progressive".
jpeg_kind() {
  case $(/usr/bin/identify -format '%[interlace]' "$1") in
    None) echo baseline ;;
    *) echo progressive ;;
  esac
}

# Peak memory (MB) of the chain in release 2.2 on the four inputs, in their order: the memory
# goal is half of it.
chain_peak_before=(67 116 128 145)

megapixels() {
  local size
  size=$(/usr/bin/vipsheader -f width "$1")x$(/usr/bin/vipsheader -f height "$1")
  awk -v s="$size" 'BEGIN {split(s, d, "x"); printf "%.1f", d[1] * d[2] / 1e6}'
}

# The command of one road for one input, in the array `cmd`.
command_of() {
  local road=$1 input=$2
  case $road in
    quillet) cmd=("$quillet" -q -i "$input" -o "$tmp/quillet") ;;
    magick) cmd=("$magick" "$input" "$tmp/im.hdr") ;;
    vips) cmd=("$vips" copy "$input" "$tmp/vips.hdr") ;;
    djpeg) cmd=("$djpeg" -dct int -outfile /dev/null "$input") ;;
    quillet-chain)
      cmd=("$quillet" -q -i "$input" -o "$tmp/quillet" --WIDTH=50 --WIDTH-UNIT=PERCENT --HEIGHT=50
        --HEIGHT-UNIT=PERCENT --FR-SOLID-LEFT=20 --FR-SOLID-RIGHT=20 --FR-SOLID-TOP=20 --FR-SOLID-BOTTOM=20
        "--WM-TEXT=$text") ;;
    magick-chain)
      cmd=("$magick" "$input" -resize 50% -bordercolor '#000000' -border 20 -font "$font" -pointsize 14
        -fill white -gravity SouthEast -annotate +5+5 "$text" "$tmp/im.hdr") ;;
  esac
}

# Runs the given roads on one input RUNS + 1 times, taking turns; the first round warms up.
# Leaves the lines of measure() in $tmp/ROAD.txt.
run_roads() {
  local input=$1 road run
  shift
  for road in "$@"; do : >"$tmp/$road.txt"; done
  for run in $(seq 0 "$runs"); do
    for road in "$@"; do
      command_of "$road" "$input"
      if [ "$run" -eq 0 ]; then measure "$tmp/warm.txt" "${cmd[@]}"; else measure "$tmp/$road.txt" "${cmd[@]}"; fi
    done
  done
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; median of $runs runs after one warm-up"
echo
echo "Plain conversion (no step switched on): median wall time (s) and median peak memory (MB)"
printf '%-30s %4s %-11s | %7s %7s %7s %7s | %7s %7s %7s %7s | %6s %6s %7s | %s\n' \
  image MP kind quillet IM vips djpeg quillet IM vips djpeg q/vips q/IM q/djpeg goals
for input in "${inputs[@]}"; do
  run_roads "$input" quillet magick vips djpeg
  mp=$(megapixels "$input")
  awk -v n="$(basename "$input")" -v mp="$mp" -v kind="$(jpeg_kind "$input")" \
    -v tq="$(median 1 "$tmp/quillet.txt")" -v tim="$(median 1 "$tmp/magick.txt")" \
    -v tv="$(median 1 "$tmp/vips.txt")" -v td="$(median 1 "$tmp/djpeg.txt")" \
    -v mq="$(median 2 "$tmp/quillet.txt")" -v mim="$(median 2 "$tmp/magick.txt")" \
    -v mv="$(median 2 "$tmp/vips.txt")" -v md="$(median 2 "$tmp/djpeg.txt")" 'BEGIN {
      missed = ""
      if (tq > 0.33 * tv) missed = missed " time>0.33*vips"
      if (kind == "baseline" && mp >= 19.5 && tq > 1.5 * td) missed = missed " time>1.5*djpeg"
      printf "%-30s %4s %-11s | %7.2f %7.2f %7.2f %7.2f | %7.1f %7.1f %7.1f %7.1f | %6.2f %6.2f %7.2f | %s\n",
        n, mp, kind, tq, tim, tv, td, mq / 1024, mim / 1024, mv / 1024, md / 1024, tq / tv, tq / tim, tq / td,
        missed == "" ? "met" : "MISSED:" missed }' >>"$tmp/plain.txt"
  # CPU time (user + system) does not depend on how busy the machine is, as wall time does.
  awk -v n="$(basename "$input")" -v mp="$mp" \
    -v cq="$(median 3 "$tmp/quillet.txt")" -v cim="$(median 3 "$tmp/magick.txt")" \
    -v cv="$(median 3 "$tmp/vips.txt")" -v cd="$(median 3 "$tmp/djpeg.txt")" 'BEGIN {
      printf "%-30s %4s | %7.2f %7.2f %7.2f %7.2f | %6.2f %6.2f %7.2f\n",
        n, mp, cq, cim, cv, cd, cq / cv, cq / cim, cq / cd }' >>"$tmp/cpu.txt"
done
cat "$tmp/plain.txt"
echo
echo "The same runs: median CPU time, user + system (s)"
printf '%-30s %4s | %7s %7s %7s %7s | %6s %6s %7s\n' image MP quillet IM vips djpeg q/vips q/IM q/djpeg
cat "$tmp/cpu.txt"

echo
echo "Resize 50 % + 20-pixel black frame + text watermark: median wall time (s), peak memory (MB), CPU time (s)"
printf '%-30s %4s | %7s %7s | %7s %7s | %7s %7s | %6s %8s | %s\n' image MP quillet IM quillet IM quillet IM q/IM "cpu q/IM" goals
index=0
for input in "${inputs[@]}"; do
  run_roads "$input" quillet-chain magick-chain
  awk -v n="$(basename "$input")" -v mp="$(megapixels "$input")" -v before="${chain_peak_before[$index]}" \
    -v tq="$(median 1 "$tmp/quillet-chain.txt")" -v tim="$(median 1 "$tmp/magick-chain.txt")" \
    -v mq="$(median 2 "$tmp/quillet-chain.txt")" -v mim="$(median 2 "$tmp/magick-chain.txt")" \
    -v cq="$(median 3 "$tmp/quillet-chain.txt")" -v cim="$(median 3 "$tmp/magick-chain.txt")" 'BEGIN {
      missed = ""
      if (tq > 0.35 * tim) missed = missed " time>0.35*IM"
      if (mq / 1024 > before / 2) missed = missed " mem>" before / 2 "MB"
      printf "%-30s %4s | %7.2f %7.2f | %7.1f %7.1f | %7.2f %7.2f | %6.2f %8.2f | %s\n",
        n, mp, tq, tim, mq / 1024, mim / 1024, cq, cim, tq / tim, cq / cim, missed == "" ? "met" : "MISSED:" missed }'
  index=$((index + 1))
done

if [ -n "$reference" ]; then
  echo
  echo "Files against $reference, byte for byte"
  mkdir -p "$tmp/reference"
  for input in "${inputs[@]}"; do
    for road in quillet quillet-chain; do
      rm -f "$tmp"/quillet/* "$tmp"/reference/*
      command_of "$road" "$input"
      "${cmd[@]}" >/dev/null 2>&1
      "$reference" "${cmd[@]:1:3}" -o "$tmp/reference" "${cmd[@]:6}" >/dev/null 2>&1
      name=$(basename "${input%.*}").hdr
      if cmp -s "$tmp/quillet/$name" "$tmp/reference/$name"; then verdict="same bytes"; else verdict="DIFFERENT"; fi
      printf '%-30s %-14s %s\n' "$(basename "$input")" "$road" "$verdict"
    done
  done
fi
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
