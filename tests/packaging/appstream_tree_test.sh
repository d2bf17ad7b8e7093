#!/usr/bin/env bash
# A software centre's view of the package: appstreamcli checks the unpacked tree, the metadata
# together with the desktop entry it launches and the icon it shows. "--no-net": the homepage
# and the screenshot are not fetched.
# Usage: appstream_tree_test.sh DEB_FOLDER
set -euo pipefail
packages=("$1"/quillet_*.deb)
[[ ${#packages[@]} -eq 1 && -f ${packages[0]} ]] || { echo "FAIL: no single quillet_*.deb in $1"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "${packages[0]}" "$work/root"
appstreamcli validate-tree --no-net "$work/root"
