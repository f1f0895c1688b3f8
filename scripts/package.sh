#!/usr/bin/env bash
# Builds the Debian package dist/zebrant_<version>_<arch>.deb (with the
# source package, .changes and .buildinfo beside it) from this source tree.
# It installs what it needs with apt-get (as root, or through sudo), copies
# the files that git tracks (as they stand in the work tree) into a staging
# directory and runs dpkg-buildpackage there, so nothing is written beside
# the tree, and builds and scratch files lying in it stay out.
#   ZEB_DIST_DIR       where the package goes (default: dist in the tree)
#   ZEB_PKG_BUILD_DIR  the staging directory (default: build-deb in the tree)
#   ZEB_BUILD_JOBS     parallel compile jobs (default: the processors, at most 6)
# Prints the path of the .deb as its last line.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dist=${ZEB_DIST_DIR:-$root/dist}
stage=${ZEB_PKG_BUILD_DIR:-$root/build-deb}
cpus=$(nproc 2>/dev/null || echo 4)
jobs=${ZEB_BUILD_JOBS:-$((cpus < 6 ? cpus : 6))}
packages=(dpkg-dev debhelper fakeroot cmake g++ make)

"$root/scripts/package-deps.sh" "${packages[@]}"

# The package's version is the project's.
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
project=$(sed -n 's/^project(Zebrant VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
# The programs' banner and --version take theirs from one define.
banner=$(cat "$root"/platform/*.h "$root"/common/*.h 2>/dev/null |
         sed -n 's/^#define ZEB_VERSION "\(.*\)"/\1/p' | head -n 1)
if [[ "$version" != "$project" || "$version" != "$banner" ]]; then
  echo "package.sh: debian/changelog says $version, CMakeLists.txt $project," \
       "ZEB_VERSION ${banner:-(not found)}" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)

src=$stage/zebrant-$version
rm -rf "$stage"
mkdir -p "$src"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Files deleted but not yet committed are left out.
  (cd "$root" && git ls-files -z --cached |
     while IFS= read -r -d '' f; do [[ -e "$f" || -L "$f" ]] && printf '%s\0' "$f"; done |
     tar --null -T - -cf -) | tar -C "$src" -xf -
else
  tar -C "$root" --exclude='./build*' --exclude=./dist --exclude='./obj-*' -cf - . | tar -C "$src" -xf -
fi

# -us -uc: nothing is signed; noddebs: no separate debug symbol package.
(cd "$src" &&
   DEB_BUILD_OPTIONS="noddebs parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
   dpkg-buildpackage -us -uc </dev/null)

deb=zebrant_${version}_${arch}.deb
mkdir -p "$dist"
rm -f "$dist"/zebrant_*
cp "$stage/$deb" "$stage"/zebrant_"$version".dsc "$stage"/zebrant_"$version".tar.* \
   "$stage"/zebrant_"${version}"_"${arch}".changes "$stage"/zebrant_"${version}"_"${arch}".buildinfo "$dist"/
echo "$dist/$deb"
