#!/usr/bin/env bash
# The package that "cpack -G DEB" makes (deb_build.sh) names what it needs and holds what a
# desktop expects. Installing it on a clean Debian 12 root is scripts/package-check's job (too
# slow for every run).
# Usage: deb_package_test.sh DEB_FOLDER
set -euo pipefail
packages=("$1"/quillet_*.deb)
[[ ${#packages[@]} -eq 1 && -f ${packages[0]} ]] || { echo "FAIL: no single quillet_*.deb in $1"; exit 1; }
deb=${packages[0]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
echo "package $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == quillet ]] || fail "Package is $(field Package)"
[[ $(field Version) == 2.2-[0-9]* ]] || fail "Version is $(field Version), not 2.2 with a Debian revision"
[[ $(field Section) == graphics ]] || fail "Section is $(field Section)"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"
for needed in libfreeimage3 libqt6core6 libqt6gui6 libqt6widgets6 libarchive13 libc6 libstdc++6 \
  fonts-liberation fonts-dejavu-core; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends does not name $needed"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/files"
for file in usr/bin/quillet usr/share/quillet/gfx/handdrawn.zip usr/share/applications/quillet.desktop \
  usr/share/icons/hicolor/48x48/apps/quillet.png usr/share/icons/hicolor/256x256/apps/quillet.png \
  usr/share/man/man1/quillet.1.gz usr/share/bash-completion/completions/quillet usr/share/doc/quillet/manual.html \
  usr/share/doc/quillet/main-window.png usr/share/doc/quillet/copyright usr/share/doc/quillet/changelog.Debian.gz \
  usr/share/metainfo/example.lumavane.quillet.metainfo.xml; do
  grep -qx "$file" "$work/files" || fail "the package lacks /$file"
done
if grep -v '^usr/' "$work/files" | grep -qv '^$'; then
  fail "the package installs outside /usr:"
  grep -v '^usr/' "$work/files"
fi

# The packaged program is stripped, hardened (position-independent, relocations read-only and
# bound at start-up, fortified libc calls, a stack protector) and its files belong to root.
dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/quillet
file "$program" | grep -q ', stripped' || fail "usr/bin/quillet is not stripped"
header=$(readelf -h "$program")
segments=$(readelf -lW "$program")
dynamic=$(readelf -dW "$program")
symbols=$(readelf --dyn-syms -W "$program")
grep -q 'Type: *DYN' <<<"$header" || fail "usr/bin/quillet is not position-independent"
grep -q GNU_RELRO <<<"$segments" || fail "usr/bin/quillet has no read-only relocations"
grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "usr/bin/quillet does not bind at start-up (-z now)"
awk '/__[a-z_]+_chk@/ && !/__stack_chk/ { found = 1 } END { exit !found }' <<<"$symbols" || fail "usr/bin/quillet calls no fortified libc function"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "usr/bin/quillet has no stack protector"
if dpkg-deb -c "$deb" | awk '{print $2}' | grep -qv '^root/root$'; then fail "files not owned by root"; fi

if ((failures > 0)); then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "package: dependencies declared, every file in place"
