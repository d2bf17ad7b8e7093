#!/usr/bin/env bash
# Linear light against the plain conversion: quillet's streaming road with --linear, the same road
# without it, and libvips' `vips copy` (which linearises sRGB input on its way to Radiance), on
# real photos in one run. Each tool runs once to warm up and then RUNS times (default 5), taking
# turns; the script prints the median wall time and peak memory and the ratios linear/plain
# (target: at most 1.15, memory unchanged) and linear/vips. The load average is printed before
# and after: the figures are only as quiet as the machine.
#
# Usage: bench/linear.sh [SAMPLES_FOLDER]   (default: $QUILLET_BENCH_SAMPLES, else /work/shared/samples)
set -euo pipefail
cd "$(dirname "$0")/.."

samples=${1:-${QUILLET_BENCH_SAMPLES:-/work/shared/samples}}
runs=${RUNS:-5}
quillet=./build/src/app/quillet
vips=/usr/bin/vips

source bench/common.sh
require_tools "$vips" /usr/bin/time
[ -d "$samples" ] || { echo "no samples folder: $samples" >&2; exit 1; }
[ -x "$quillet" ] || ./scripts/build >/dev/null

make_scratch out

inputs=("$samples/cheetah_1024x768.jpg" "$samples/life_3088x2056_progressive.jpg"
  "$samples/seeding_5312x2988.jpg" "$samples/kleiber_6028x3391.jpg")

measure() {  # record file, command...
  local record=$1
  shift
  /usr/bin/time -f '%e %M' -o "$tmp/last" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  cat "$tmp/last" >>"$record"
}


echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %9s %9s %9s %8s %8s %8s %7s %7s\n' input plain_s linear_s vips_s plain_MB linear_MB vips_MB lin/pl lin/vips
for input in "${inputs[@]}"; do
  [ -f "$input" ] || continue
  rm -f "$tmp"/*.txt
  for round in $(seq 0 "$runs"); do
    for road in plain linear vips; do
      case $road in
        plain) cmd=("$quillet" -q -i "$input" -o "$tmp/out") ;;
        linear) cmd=("$quillet" -q -i "$input" -o "$tmp/out" --linear) ;;
        vips) cmd=("$vips" copy "$input" "$tmp/vips.hdr") ;;
      esac
      if [ "$round" -eq 0 ]; then "${cmd[@]}" >/dev/null 2>&1; else measure "$tmp/$road.txt" "${cmd[@]}"; fi
    done
  done
  p=$(median 1 "$tmp/plain.txt"); l=$(median 1 "$tmp/linear.txt"); v=$(median 1 "$tmp/vips.txt")
  pm=$(median 2 "$tmp/plain.txt"); lm=$(median 2 "$tmp/linear.txt"); vm=$(median 2 "$tmp/vips.txt")
  awk -v n="$(basename "$input")" -v p="$p" -v l="$l" -v v="$v" -v pm="$pm" -v lm="$lm" -v vm="$vm" 'BEGIN {
    printf "%-34s %9.3f %9.3f %9.3f %8.1f %8.1f %8.1f %7.2f %7.2f\n", n, p, l, v, pm / 1024, lm / 1024, vm / 1024, l / p, l / v }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "target: lin/pl at most 1.15 on kleiber_6028x3391.jpg, linear_MB about plain_MB"
