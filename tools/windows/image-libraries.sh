#!/usr/bin/env bash
# Builds static MinGW-w64 libpng and libjpeg for the Windows modules into PREFIX (default
# build-win-deps/prefix). Debian's JUCE removed the copies JUCE bundles and Debian ships no MinGW
# builds of them, so they are built from Debian's own source packages of this machine's release.
#
# The source entries are derived from the machine's apt sources (same archives and suites, type
# deb-src) into a private apt state under the work folder: the system's apt setup is left as it is.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-$top/build-win-deps}
prefix=$work/prefix
stamp=$prefix/.corvane-image-libraries
toolchain=$top/cmake/toolchains/x86_64-w64-mingw32.cmake
source_packages=(libpng1.6 libjpeg-turbo)

if [ -f "$stamp" ]; then
  exit 0
fi

apt_root=$work/apt
mkdir -p "$apt_root/sources.list.d" "$apt_root/lists/partial" "$apt_root/cache/archives/partial" "$work/src"

# deb822 files: every stanza of type deb also gets deb-src. One-line files: each "deb" line is
# repeated as "deb-src".
: > "$apt_root/sources.list"
shopt -s nullglob
for file in /etc/apt/sources.list.d/*.sources; do
  sed -E 's/^Types:(.*)\bdeb\b(.*)$/Types:\1deb deb-src\2/' "$file" > "$apt_root/sources.list.d/$(basename "$file")"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >> "$apt_root/sources.list"
done
shopt -u nullglob

apt_options=(
  -o "Dir::Etc::SourceList=$apt_root/sources.list"
  -o "Dir::Etc::SourceParts=$apt_root/sources.list.d"
  -o "Dir::State::Lists=$apt_root/lists"
  -o "Dir::Cache=$apt_root/cache"
  -o "Dir::Cache::pkgcache="
  -o "Dir::Cache::srcpkgcache="
  -o "APT::Sandbox::User=root"
  -o "Acquire::Languages=none"
  -o "Acquire::IndexTargets::deb::Packages::DefaultEnabled=false"
)
apt-get "${apt_options[@]}" -qq update

# The newest version first; an archive can list a version whose files it does not serve (seen with
# mirrors of the security archive), so older ones of the same release are tried next.
fetch_source() {
  local package=$1 version
  for version in $(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -rV -u); do
    rm -rf "$work/src/$package"
    mkdir -p "$work/src/$package"
    if (cd "$work/src/$package" && apt-get "${apt_options[@]}" -qq source "$package=$version" >/dev/null 2>&1); then
      echo "$package: Debian source $version"
      return 0
    fi
  done
  echo "No source of $package could be fetched" >&2
  return 1
}
for package in "${source_packages[@]}"; do
  fetch_source "$package"
done

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)

# Configures one library for MinGW, builds only its static library target (no programs, tests or
# docs) and copies the library and the headers a user needs into the prefix.
build_static() {
  local name=$1 source=$2 target=$3
  shift 3
  local build=$work/build/$name
  cmake -S "$source" -B "$build" -G Ninja -Wno-dev --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${launcher[@]}" "$@" >/dev/null
  cmake --build "$build" --target "$target" -j "$(nproc)" >/dev/null
}

mkdir -p "$prefix/include" "$prefix/lib"
zlib_options=(-DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a)

png_source=$(echo "$work"/src/libpng1.6/libpng1.6-*/)
build_static png "$png_source" png_static \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=ON \
  "${zlib_options[@]}"
cp "$work/build/png/libpng16.a" "$prefix/lib/libpng.a"
cp "$png_source/png.h" "$png_source/pngconf.h" "$work/build/png/pnglibconf.h" "$prefix/include/"

jpeg_source=$(echo "$work"/src/libjpeg-turbo/libjpeg-turbo-*/)
build_static jpeg "$jpeg_source" jpeg-static \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
cp "$work/build/jpeg/libjpeg.a" "$prefix/lib/libjpeg.a"
cp "$jpeg_source/jpeglib.h" "$jpeg_source/jmorecfg.h" "$jpeg_source/jerror.h" "$jpeg_source/jpegint.h" "$work/build/jpeg/jconfig.h" "$prefix/include/"

# The framework includes jpeglib.h inside a namespace of its own and uses the `boolean` declared
# there, but MinGW's jconfig.h leaves the typedef out when Windows' rpcndr.h already declared
# `boolean` globally. Both are unsigned char, and a typedef repeated with the same type is valid,
# so the prefix's copy always declares it.
sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"

touch "$stamp"
echo "Image libraries for Windows in $prefix"
