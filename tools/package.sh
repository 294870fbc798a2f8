#!/usr/bin/env bash
# Builds the Debian package from a build folder, lists its control data and contents, runs
# lintian, checks that its dependencies can be met here, and installs and removes it in a scratch
# dpkg database, away from the machine's own. Fails on lintian errors and when any of these steps
# goes wrong.
#   tools/package.sh [BUILD-FOLDER]
# The folder defaults to build/. A folder not yet configured becomes a build with Debian's
# compiler and linker hardening flags (dpkg-buildflags), as a package for release wants them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh package
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    # CMake reads no CPPFLAGS; the build type None adds nothing to these flags.
    CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS="$LDFLAGS" \
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None >/dev/null
fi
cmake --build "$build" -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$build"/packages/*.deb
if ! (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "cpack failed"
    exit 1
fi
debs=("$build"/packages/*.deb)
deb=${debs[0]}
echo "== $deb"
dpkg-deb --info "$deb"
echo "== Contents"
dpkg-deb --contents "$deb"

version=$(dpkg-deb --field "$deb" Version)
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
if [ "$version" != "$changelog_version" ]; then
    echo "The package is version $version, but packaging/changelog's newest entry is $changelog_version."
    exit 1
fi

# The udev rule that lets the logged-in user open USB instruments of the usbtmc driver.
if ! dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/udev/rules.d/70-ovra-usbtmc.rules 2>/dev/null \
        | grep -q 'KERNEL=="usbtmc\[0-9\]\*", TAG+="uaccess"'; then
    echo "The package lacks the udev rule usr/lib/udev/rules.d/70-ovra-usbtmc.rules with the uaccess tag."
    exit 1
fi

echo "== lintian"
# Errors fail; warnings and information tags are shown.
status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
if [ $status -ne 0 ]; then
    echo "lintian found errors"
    exit 1
fi
echo "lintian: no errors"

echo "== Dependencies"
if ! apt-get install --simulate --no-install-recommends "$(realpath "$deb")" >"$work/apt.log" 2>&1; then
    cat "$work/apt.log"
    echo "The package's dependencies cannot be met here."
    exit 1
fi
grep '^Inst' "$work/apt.log" || true

echo "== Install and remove in a scratch dpkg database"
root=$work/root
mkdir -p "$root"/var/lib/dpkg/{info,updates,triggers}
touch "$root"/var/lib/dpkg/{status,available}
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)
# The libraries it depends on are in the machine's database, not in this one.
dpkg_root=("${as_root[@]}" dpkg --root="$root" --force-not-root --force-depends --log=/dev/null)
if ! "${dpkg_root[@]}" --install "$deb" >"$work/dpkg.log" 2>&1; then
    cat "$work/dpkg.log"
    exit 1
fi
missing=0
while read -r path; do
    [ -e "$root/$path" ] || { echo "not installed: /$path"; missing=1; }
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./||;/^$/d')
[ $missing -eq 0 ] || exit 1
if ! "${dpkg_root[@]}" --purge ovra-terminal >"$work/dpkg.log" 2>&1; then
    cat "$work/dpkg.log"
    exit 1
fi
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/*")
if [ -n "$left" ]; then
    echo "Left behind after removal:"
    echo "$left"
    exit 1
fi
echo "Installed $(dpkg-deb --contents "$deb" | grep -vc '/$') files and removed them again."
