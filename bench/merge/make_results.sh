#!/usr/bin/env bash
# Writes bench/merge/results.md from a quality table and a speed table (the markdown that
# quality.py --markdown and speed.sh print), with the date, the machine and the builds measured.
# Usage: make_results.sh QUALITY.md SPEED.md "quillet build note" [extra note]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
{
  echo "# Exposure merging: measured"
  echo
  echo "Run on $(date -u '+%Y-%m-%d %H:%M UTC'): $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')),"
  echo "$(free -g | awk '/Mem:/{print $2}') GB, Debian $(cat /etc/debian_version), OpenCV $(/usr/bin/python3 -c 'import cv2; print(cv2.__version__)'),"
  echo "Luminance HDR $(dpkg-query -W -f='${Version}' luminance-hdr 2>/dev/null || echo '?'). quillet: $3."
  echo "The machine was shared with up to 7 developers building at the same time (load average in the"
  echo "speed table): wall times are inflated several times over; CPU times and memory are the steadier figures."
  [ -n "${4:-}" ] && { echo; echo "$4"; }
  echo
  echo "## Quality"
  echo
  echo "Brackets: bench/merge/gen_bracket.py (auto exposure putting the median at mid-grey, shot noise with a"
  echo "full well of 12000 e- and 3 e- read noise, camera curve, clipping, 8 bits, baseline JPEG q95 4:2:2, Exif"
  echo "exposure times); scores: bench/merge/score.py (RMS log2 luminance error in stops after one global"
  echo "scale, each pixel's error capped at 8 stops; mean RGB angle), over the pixels the bracket could record."
  echo "\"(true curve, plain merge)\" is not a peer: a plain weighted merge that knows the true camera curve"
  echo "and exposures and does no alignment, as a rough floor of what the JPEG and noise losses allow."
  echo
  cat "$1"
  echo
  echo "## Speed and memory"
  echo
  cat "$2"
} >"$here/results.md"
echo "wrote $here/results.md"
