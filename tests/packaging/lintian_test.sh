#!/usr/bin/env bash
# lintian, Debian's package checker, finds nothing to report in the package that deb_build.sh
# made: any error or warning fails, and so does any hardening tag (lintian reports those as
# information only). Overrides live in data/lintian-overrides, installed where lintian reads them
# (usr/share/lintian/overrides/quillet), each with a comment above it saying why.
# Usage: lintian_test.sh DEB_FOLDER
set -euo pipefail
packages=("$1"/quillet_*.deb)
[[ ${#packages[@]} -eq 1 && -f ${packages[0]} ]] || { echo "FAIL: no single quillet_*.deb in $1"; exit 1; }
deb=${packages[0]}
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (scripts/setup installs it)"; exit 1; }

# lintian warns that it runs as root, which CI does; that line is not about the package.
report=$(lintian --display-info --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[[ -z $report ]] || echo "$report"
status=0
if grep -q '^[EW]: ' <<<"$report"; then
  echo "FAIL: lintian reports errors or warnings"
  status=1
fi
if grep -q '^[A-Z]: [^ ]*: hardening-' <<<"$report"; then
  echo "FAIL: lintian finds the program not fully hardened"
  status=1
fi
[[ $status -ne 0 ]] || echo "lintian: nothing to report on $(basename "$deb")"
exit "$status"
