#!/usr/bin/env bash
# Speed and memory of exposure merging: 3 frames of 19 MP (6144x3072, baseline JPEG q95, -2/0/+2
# EV, made by gen_bracket.py from an HDR scene scaled up), merged to Radiance by OpenCV (Debevec
# calibration + Debevec merge, bench/merge/cv_merge.py), Luminance HDR (luminance-hdr-cli,
# defaults: Debevec, no alignment) and quillet (alignment and ghost removal on), one process at a
# time, the tools taking turns: one warm-up run each, then RUNS runs (default 3). Prints median
# wall time and median peak resident memory (/usr/bin/time), the ratios, and quillet's goal:
# at most 0.6 s and 128 MB. The load average is printed before and after.
#
# Usage: QUILLET=path/to/quillet bench/merge/speed.sh [SCENE.exr]
#        (default scene /work/shared/samples/hdr/courtyard.exr; the bracket is kept in
#        WORK, default ~/.cache/quillet-mergebench/speed)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
scene=${1:-/work/shared/samples/hdr/courtyard.exr}
runs=${RUNS:-3}
size=${SIZE:-6144x3072}
quillet=${QUILLET:-}
lhdr=$(command -v luminance-hdr-cli || true)
work=${WORK:-$HOME/.cache/quillet-mergebench/speed}
mkdir -p "$work"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/config" "$tmp/run" "$tmp/q"
chmod 700 "$tmp/run"

bracket="$work/$(basename "${scene%.*}")_$size"
if [ ! -f "$bracket/meta.json" ]; then
  echo "making the $size bracket in $bracket ..." >&2
  "$py" "$here/gen_bracket.py" "$scene" "$bracket" --size="$size" --margin=0 >&2
fi
# Frames by exposure time, the reference (0 EV) first for quillet.
mapfile -t by_time < <("$py" -c '
import json,sys
m=json.load(open(sys.argv[1]+"/meta.json"))
for f in sorted(m["frames"], key=lambda f: f["exposure_time_s"]): print(f["exposure_time"], sys.argv[1]+"/"+f["file"])
' "$bracket")
ref="$bracket/$("$py" -c 'import json,sys; print(json.load(open(sys.argv[1]+"/meta.json"))["reference"])' "$bracket")"
cv_args=() lhdr_files=() q_merge=()
for line in "${by_time[@]}"; do
  t=${line%% *} f=${line#* }
  cv_args+=("$t" "$f")
  lhdr_files+=("$f")
  [ "$f" = "$ref" ] || q_merge+=("--merge=$f")
done

tools=(opencv)
declare -A cmd
cmd[opencv]="$py $here/cv_merge.py $tmp/cv.hdr ${cv_args[*]}"
notes=()
if [ -n "$lhdr" ]; then
  tools+=(lhdr)
  cmd[lhdr]="env QT_QPA_PLATFORM=offscreen $lhdr -s $tmp/lhdr.hdr ${lhdr_files[*]}"
else
  notes+=("Luminance HDR: not installed (scripts/setup)")
fi
# The short help does not list every option and unknown options are ignored: look for the
# option's name in the executable.
if [ -n "$quillet" ] && [ -x "$quillet" ] && grep -aqi -- '--merge' "$quillet"; then
  tools+=(quillet)
  cmd[quillet]="env XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run $quillet -q -i $ref ${q_merge[*]} -o $tmp/q --merge-align=on --merge-deghost=on"
else
  notes+=("quillet: skipped (${quillet:-QUILLET not set}: missing or without --merge)")
fi

measure() {  # tool -> appends "wall-seconds peak-kB cpu-seconds" to $tmp/<tool>
  rm -f "$tmp"/q/*.hdr
  # shellcheck disable=SC2086
  if ! /usr/bin/time -f '%e %M %U %S' -o "$tmp/last" ${cmd[$1]} >"$tmp/$1.log" 2>&1; then
    echo "failed: ${cmd[$1]}" >&2; tail -5 "$tmp/$1.log" >&2; return 1
  fi
  case $1 in opencv) out=$tmp/cv.hdr;; lhdr) out=$tmp/lhdr.hdr;; quillet) out=$(ls "$tmp"/q/*.hdr 2>/dev/null | head -1);; esac
  [ -n "$out" ] && [ -s "$out" ] || { echo "no output from $1" >&2; return 1; }
  rm -f "$out"
  awk '{print $1, $2, $3 + $4}' "$tmp/last" >>"$tmp/$1"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
failed=()
for t in "${tools[@]}"; do measure "$t" || failed+=("$t"); done  # warm-up
for _ in $(seq "$runs"); do
  for t in "${tools[@]}"; do
    [[ " ${failed[*]} " == *" $t "* ]] || measure "$t" || failed+=("$t")
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

declare -A wall mem cpu
for t in "${tools[@]}"; do
  [ -s "$tmp/$t" ] || continue
  wall[$t]=$(cut -d' ' -f1 "$tmp/$t" | median)
  mem[$t]=$(cut -d' ' -f2 "$tmp/$t" | median | awk '{printf "%.0f", $1/1024}')
  cpu[$t]=$(cut -d' ' -f3 "$tmp/$t" | median)
done
name() { case $1 in opencv) echo "OpenCV (calibrate + merge, Debevec)";; lhdr) echo "Luminance HDR (defaults)";; quillet) echo "quillet (alignment and ghost removal on)";; esac; }
echo "3 frames of $size ($(du -ch "${lhdr_files[@]}" | tail -1 | cut -f1) of JPEG), -2/0/+2 EV; medians of $runs runs after a warm-up; $(nproc) cores; load average $load_before before, $load_after after."
echo
echo "| tool | wall s | CPU s (user + system) | peak MB | quillet / tool, wall | quillet / tool, CPU | quillet / tool, memory |"
echo "|---|---|---|---|---|---|---|"
for t in "${tools[@]}"; do
  if [ -z "${wall[$t]:-}" ]; then echo "| $(name "$t") | failed | failed | failed | | | |"; continue; fi
  rw="" rc="" rm=""
  if [ -n "${wall[quillet]:-}" ] && [ "$t" != quillet ]; then
    rw=$(awk -v a="${wall[quillet]}" -v b="${wall[$t]}" 'BEGIN{printf "%.2f", a/b}')
    rc=$(awk -v a="${cpu[quillet]}" -v b="${cpu[$t]}" 'BEGIN{printf "%.2f", a/b}')
    rm=$(awk -v a="${mem[quillet]}" -v b="${mem[$t]}" 'BEGIN{printf "%.2f", a/b}')
  fi
  echo "| $(name "$t") | ${wall[$t]} | ${cpu[$t]} | ${mem[$t]} | $rw | $rc | $rm |"
done
echo
if [ -n "${wall[quillet]:-}" ]; then
  v1=$(awk -v a="${wall[quillet]}" 'BEGIN{print (a <= 0.6 ? "met" : "missed")}')
  v2=$(awk -v a="${mem[quillet]}" 'BEGIN{print (a <= 128 ? "met" : "missed")}')
  echo "- Goal for quillet: at most 0.6 s wall: $v1 (${wall[quillet]} s); at most 128 MB peak: $v2 (${mem[quillet]} MB)."
fi
for n in "${notes[@]}"; do echo "- $n"; done
for f in "${failed[@]}"; do echo "- $f failed on some run (see above)"; done
