#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian packages the one way there is: dpkg-buildpackage on a clean checkout of the
# current commit. Builds it twice, in two folders of different names, and fails unless both
# builds give byte-identical packages. Then lists the packages' control data and contents, checks
# that ovra-tools does without the GUI stack and that no program keeps a .comment section, runs
# lintian --pedantic (errors, warnings and information tags fail; overrides say why a tag is
# accepted), checks that the dependencies can be met here, and installs and removes the packages
# in a scratch dpkg database, away from the machine's own.
#   tools/package.sh [OUTPUT-FOLDER]
# The packages, the source package and the .changes file are copied to OUTPUT-FOLDER
# (default build/packages).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh package
out=${1:-build/packages}
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "Note: changes not committed are not in the packages; they are built from $commit."
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A checkout of the commit in FOLDER/ovra-terminal, built there; the results land in FOLDER.
build_in() {
    local folder=$1
    mkdir -p "$folder"
    git clone --quiet --no-checkout . "$folder/ovra-terminal"
    git -C "$folder/ovra-terminal" checkout --quiet "$commit"
    # -I leaves the version control folder out of the source package.
    if ! (cd "$folder/ovra-terminal" &&
          DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -I) \
            >"$folder/build.log" 2>&1; then
        tail -n 60 "$folder/build.log"
        echo "dpkg-buildpackage failed in $folder (log above)"
        exit 1
    fi
}

echo "== Building $commit twice"
build_in "$work/first"
build_in "$work/second-build"
debs=()
for deb in "$work"/first/*.deb; do
    debs+=("$deb")
    twin="$work/second-build/$(basename "$deb")"
    if ! cmp -s "$deb" "$twin"; then
        echo "Not reproducible: $(basename "$deb") differs between two builds of $commit."
        if command -v diffoscope >/dev/null; then
            diffoscope --text - "$deb" "$twin" | head -n 200 || true
        fi
        exit 1
    fi
done
echo "Both builds gave the same ${#debs[@]} packages, byte for byte."

for deb in "${debs[@]}"; do
    echo "== $(basename "$deb")"
    dpkg-deb --info "$deb"
    dpkg-deb --contents "$deb"
done

tools_deb=$(ls "$work"/first/ovra-tools_*.deb)
gui=$(dpkg-deb --field "$tools_deb" Depends | tr ',' '\n' | grep -Ei 'qt.*(gui|widgets|charts|opengl)|libgl|libx' || true)
if [ -n "$gui" ]; then
    echo "ovra-tools depends on the GUI stack:"
    echo "$gui"
    exit 1
fi

echo "== Sections of the programs and their debug symbols"
unpacked=$work/unpacked
for deb in "${debs[@]}"; do
    dpkg-deb --extract "$deb" "$unpacked"
done
elf_count=0
while read -r file; do
    elf_count=$((elf_count + 1))
    if readelf --section-headers --wide "$file" 2>/dev/null | grep -q ' \.comment '; then
        echo "A .comment section is left in ${file#"$unpacked"}"
        exit 1
    fi
done < <(find "$unpacked" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF"' _ {} \; -print)
echo "$elf_count ELF files, none with a .comment section."

# The udev rule that lets the logged-in user open USB instruments of the usbtmc driver.
if ! dpkg-deb --fsys-tarfile "$tools_deb" | tar -xO ./usr/lib/udev/rules.d/70-ovra-usbtmc.rules 2>/dev/null \
        | grep -q 'KERNEL=="usbtmc\[0-9\]\*", TAG+="uaccess"'; then
    echo "ovra-tools lacks the udev rule usr/lib/udev/rules.d/70-ovra-usbtmc.rules with the uaccess tag."
    exit 1
fi

echo "== lintian --pedantic"
changes=$(ls "$work"/first/*.changes)
status=0
lintian --pedantic --display-info --fail-on error,warning,info "$changes" >"$work/lintian.log" 2>&1 ||
    status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
if [ $status -ne 0 ]; then
    echo "lintian found errors, warnings or information tags without an override"
    exit 1
fi
echo "lintian: no errors, warnings or information tags"

echo "== Dependencies"
if ! apt-get install --simulate --no-install-recommends "${debs[@]}" >"$work/apt.log" 2>&1; then
    cat "$work/apt.log"
    echo "The packages' dependencies cannot be met here."
    exit 1
fi
grep '^Inst' "$work/apt.log" || true

echo "== Install and remove in a scratch dpkg database"
root=$work/root
mkdir -p "$root"/var/lib/dpkg/{info,updates,triggers}
touch "$root"/var/lib/dpkg/{status,available}
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)
# The libraries they depend on are in the machine's database, not in this one.
dpkg_root=("${as_root[@]}" dpkg --root="$root" --force-not-root --force-depends --log=/dev/null)
packages=(ovra-terminal ovra-tools)
installed_debs=("$work"/first/ovra-terminal_*.deb "$tools_deb")
if ! "${dpkg_root[@]}" --install "${installed_debs[@]}" >"$work/dpkg.log" 2>&1; then
    cat "$work/dpkg.log"
    exit 1
fi
missing=0
files=0
for deb in "${installed_debs[@]}"; do
    while read -r path; do
        files=$((files + 1))
        [ -e "$root/$path" ] || { echo "not installed: /$path"; missing=1; }
    done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./||;/^$/d')
done
[ $missing -eq 0 ] || exit 1
if ! "${dpkg_root[@]}" --purge "${packages[@]}" >"$work/dpkg.log" 2>&1; then
    cat "$work/dpkg.log"
    exit 1
fi
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/*")
if [ -n "$left" ]; then
    echo "Left behind after removal:"
    echo "$left"
    exit 1
fi
echo "Installed ${#packages[@]} packages ($files paths) and removed them again."

mkdir -p "$out"
rm -f "$out"/ovra-*.deb "$out"/ovra-terminal_*
cp "$work"/first/*.deb "$work"/first/*.changes "$work"/first/*.dsc "$work"/first/*.tar.* \
   "$work"/first/*.buildinfo "$out"/
echo "Packages in $out:"
ls "$out"
