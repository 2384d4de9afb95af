#!/usr/bin/env bash
# Cross-builds the libraries that Debian ships without a Windows build, from
# Debian's own source packages, into a cache outside the work tree.
#
#   build-deps.sh OUT.cmake
#
# Each library lands in its own prefix named after the source version and a
# hash of the recipe (this script, the Boost build file, the toolchain file and
# the compiler), so a prefix is reused as long as nothing that made it changed.
# OUT.cmake receives one Q7_DEP_<name> variable per library, holding its prefix.
set -euo pipefail

out_file=${1:?usage: build-deps.sh OUT.cmake}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
cache=${Q7_DEPS_CACHE:-/var/cache/q7-updater-deps}
jobs=$(nproc)
host=x86_64-w64-mingw32

recipe_hash=$( { cat "${BASH_SOURCE[0]}" "$here/boost/CMakeLists.txt" "$toolchain"
                 $host-g++-posix --version | head -n 1; } | sha256sum | cut -c1-12)

mkdir -p "$cache"
# Header-only libraries from Debian's host packages. Only their own trees of
# /usr/include may be seen by the cross compiler, never the host's C library.
mkdir -p "$cache/host-headers"
for h in boost fmt; do ln -sfn "/usr/include/$h" "$cache/host-headers/$h"; done

log() { printf '[deps] %s\n' "$*" >&2; }

# Candidate versions of a source package, newest first.
versions_of() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V -r -u
}

# Prints the prefix of a built library, building it when no cached prefix fits.
ensure() {
  local name=$1 srcpkg=$2 recipe=$3 version prefix
  local candidates
  candidates=$(versions_of "$srcpkg")
  [ -n "$candidates" ] || { log "no source package '$srcpkg' known to apt (deb-src entries missing?)"; exit 1; }

  for version in $candidates; do
    prefix="$cache/$name-${version//:/_}-$recipe_hash"
    if [ -f "$prefix/.complete" ]; then echo "$prefix"; return; fi
  done

  local work
  work=$(mktemp -d "$cache/.work-$name.XXXXXX")
  for version in $candidates; do
    if (cd "$work" && apt-get source --download-only -qq "$srcpkg=$version" >/dev/null 2>&1); then
      prefix="$cache/$name-${version//:/_}-$recipe_hash"
      log "building $name $version"
      rm -rf "$prefix"
      (cd "$work" && "$recipe" "$prefix" "$version") >"$work/build.log" 2>&1 || {
        log "building $name failed; last lines of its log:"; tail -n 40 "$work/build.log" >&2; exit 1; }
      touch "$prefix/.complete"
      rm -rf "$work"
      echo "$prefix"
      return
    fi
    log "source of $srcpkg $version is not downloadable, trying an older one"
    rm -f "$work"/*
  done
  rm -rf "$work"
  log "no version of source package '$srcpkg' could be downloaded (tried: $(echo $candidates))"
  exit 1
}

unpack_dsc() {
  dpkg-source --no-check -x ./*.dsc src >/dev/null
}

cmake_build() {
  local prefix=$1; shift
  cmake -S src -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build build -j "$jobs"
  cmake --install build
}

zlib_args=(-DZLIB_INCLUDE_DIR=/usr/$host/include -DZLIB_LIBRARY=/usr/$host/lib/libz.a)

recipe_libpng() {
  unpack_dsc
  cmake_build "$1" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF "${zlib_args[@]}"
}

recipe_libjpeg() {
  unpack_dsc
  cmake_build "$1" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF
}

recipe_lcms2() {
  unpack_dsc
  cd src
  ./configure --host=$host CC=$host-gcc-posix --prefix="$1" \
    --disable-shared --enable-static --without-jpeg --without-tiff --without-zlib
  make -C src -j "$jobs" install
  make -C include install
}

recipe_freetype() {
  unpack_dsc
  cmake_build "$1" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON "${zlib_args[@]}"
}

recipe_utf8proc() {
  unpack_dsc
  cmake_build "$1" -DUTF8PROC_ENABLE_TESTING=OFF
}

recipe_boost() {
  # The whole tree is huge; only the two libraries' sources are needed.
  tar -xf ./boost1.81_*.orig.tar.* boost/libs/thread/src boost/libs/filesystem/src
  cmake -S "$here/boost" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" \
    -DBOOST_SOURCE_DIR="$PWD/boost" -DBOOST_HEADERS_DIR="$cache/host-headers"
  cmake --build build -j "$jobs"
  cmake --install build
}

{
  echo "# Written by tools/deps/build-deps.sh"
  echo "set(Q7_HOST_HEADERS \"$cache/host-headers\")"
  echo "set(Q7_DEP_PNG \"$(ensure libpng libpng1.6 recipe_libpng)\")"
  echo "set(Q7_DEP_JPEG \"$(ensure libjpeg-turbo libjpeg-turbo recipe_libjpeg)\")"
  echo "set(Q7_DEP_LCMS2 \"$(ensure lcms2 lcms2 recipe_lcms2)\")"
  echo "set(Q7_DEP_FREETYPE \"$(ensure freetype freetype recipe_freetype)\")"
  echo "set(Q7_DEP_UTF8PROC \"$(ensure utf8proc utf8proc recipe_utf8proc)\")"
  echo "set(Q7_DEP_BOOST \"$(ensure boost boost1.81 recipe_boost)\")"
} >"$out_file.tmp"
mv "$out_file.tmp" "$out_file"
