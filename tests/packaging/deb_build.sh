#!/usr/bin/env bash
# Makes the package once for the package tests (CTest fixture "quillet_deb"): "cpack -G DEB"
# into a folder of its own, emptied first, so that it holds exactly one quillet_*.deb.
# Usage: deb_build.sh BUILD_FOLDER DEB_FOLDER
set -euo pipefail
build=$1
folder=$2
rm -rf "$folder"
mkdir -p "$folder"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$folder" >"$folder/cpack.log" 2>&1 || {
  cat "$folder/cpack.log"
  exit 1
}
rm -rf "$folder/_CPack_Packages"
packages=("$folder"/quillet_*.deb)
[[ ${#packages[@]} -eq 1 && -f ${packages[0]} ]] || { echo "FAIL: no single quillet_*.deb"; ls "$folder"; exit 1; }
echo "built $(basename "${packages[0]}")"
