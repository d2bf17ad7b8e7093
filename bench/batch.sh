#!/usr/bin/env bash
# Batch conversion side by side in one run: 60 real photos of 6 to 20 megapixels (20 copies each
# of three samples) converted to Radiance HDR by quillet --batch, by a shell loop of single quillet
# runs, by `vips copy` in a loop and in `xargs -P2`, and by ImageMagick's mogrify. Prints wall time
# and peak memory (GNU time) of each, and the goals: --batch at most 0.55 of the shell loop's time
# on 2 cores, faster than every peer, peak memory under jobs x the single-file peak + 16 MB.
# Each road runs once: the load average is printed before and after, the figures are only as quiet
# as the machine.
#
# Usage: bench/batch.sh [SAMPLES_FOLDER]   (default: $QUILLET_BENCH_SAMPLES, else /work/shared/samples)
#        JOBS=N bench/batch.sh             (conversions at once for --batch and xargs; default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

samples=${1:-${QUILLET_BENCH_SAMPLES:-/work/shared/samples}}
jobs=${JOBS:-2}
quillet=$PWD/build/src/app/quillet
vips=/usr/bin/vips
mogrify=/usr/bin/mogrify

source bench/common.sh
require_tools "$vips" "$mogrify" /usr/bin/time
[ -x "$quillet" ] || ./scripts/build >/dev/null

make_scratch in

photos=("$samples/life_3088x2056_progressive.jpg" "$samples/seeding_5312x2988.jpg" "$samples/kleiber_6028x3391.jpg")
for i in $(seq -w 1 20); do
  for photo in "${photos[@]}"; do cp "$photo" "$tmp/in/${i}_$(basename "$photo")"; done
done
count=$(ls "$tmp/in" | wc -l)

# Runs one road in a fresh output folder; prints "wall-seconds peak-kilobytes".
measure() {
  local name=$1
  shift
  rm -rf "$tmp/out" && mkdir -p "$tmp/out"
  /usr/bin/time -f '%e %M' -o "$tmp/time" bash -c "$*" >/dev/null 2>&1 || { echo "failed: $name" >&2; exit 1; }
  local made
  made=$(ls "$tmp/out" | wc -l)
  [ "$made" -eq "$count" ] || { echo "$name wrote $made of $count files" >&2; exit 1; }
  cat "$tmp/time"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $count photos; $(nproc) cores; jobs $jobs"
in=$tmp/in out=$tmp/out
# The single-file peak: the largest of single runs over the three photos (a progressive JPEG
# holds its coefficients, so the 16 MP progressive one peaks highest).
single=0
for photo in "${photos[@]}"; do
  p=$(/usr/bin/time -f '%M' "$quillet" -q -i "$photo" -o "$tmp" 2>&1 >/dev/null | tail -1)
  [ "$p" -gt "$single" ] && single=$p
done

declare -A wall peak
roads=(batch loop vips-loop vips-xargs mogrify)
declare -A command=(
  [batch]="'$quillet' --batch -q --jobs=$jobs -o '$out' '$in'"
  [loop]="for f in '$in'/*.jpg; do '$quillet' -q -i \"\$f\" -o '$out' || exit 1; done"
  [vips-loop]="for f in '$in'/*.jpg; do b=\$(basename \"\$f\" .jpg); '$vips' copy \"\$f\" '$out'/\"\$b\".hdr || exit 1; done"
  [vips-xargs]="ls '$in'/*.jpg | xargs -P$jobs -I{} sh -c 'b=\$(basename \"\$1\" .jpg); $vips copy \"\$1\" $out/\"\$b\".hdr' _ {}"
  [mogrify]="'$mogrify' -path '$out' -format hdr '$in'/*.jpg"
)
for road in "${roads[@]}"; do
  read -r w p <<<"$(measure "$road" "${command[$road]}")"
  wall[$road]=$w
  peak[$road]=$p
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

printf '\n| %-22s | %8s | %9s |\n' "road" "wall (s)" "peak (MB)"
printf '|%s|%s|%s|\n' "------------------------" "----------" "-----------"
for road in "${roads[@]}"; do
  printf '| %-22s | %8.2f | %9.1f |\n' "$road" "${wall[$road]}" "$(awk -v k="${peak[$road]}" 'BEGIN {print k / 1024}')"
done
printf '| %-22s | %8s | %9.1f |\n' "single file (largest)" "" "$(awk -v k="$single" 'BEGIN {print k / 1024}')"

echo
awk -v b="${wall[batch]}" -v l="${wall[loop]}" 'BEGIN {r = b / l; printf "batch / loop time: %.2f (goal <= 0.55): %s\n", r, r <= 0.55 ? "met" : "missed"}'
faster=met
for road in loop vips-loop vips-xargs mogrify; do
  awk -v b="${wall[batch]}" -v o="${wall[$road]}" 'BEGIN {exit !(b < o)}' || faster=missed
done
echo "faster than every peer: $faster"
awk -v p="${peak[batch]}" -v s="$single" -v j="$jobs" 'BEGIN {limit = j * s + 16384; printf "batch peak %.1f MB, limit jobs x single + 16 MB = %.1f MB: %s\n", p / 1024, limit / 1024, p < limit ? "met" : "missed"}'
