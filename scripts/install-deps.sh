#!/usr/bin/env bash
# Installs the Debian packages the build needs. Quick and silent when all are present.
#
#   scripts/install-deps.sh           what the build and the tests need
#   scripts/install-deps.sh clang     that, and clang with its sanitizer and fuzzer
#                                     runtimes (the sanitizer and fuzz trees)
set -euo pipefail

PACKAGES=(
  g++
  python3
  bison
  flex
  cmake
  ninja-build
  ccache
  mold
  libgtest-dev
  libgmock-dev
  libglu1-mesa-dev
  libbenchmark-dev
  liblz4-dev
  libsparsehash-dev
  libstb-dev
  libssl-dev
  libcurl4-openssl-dev
  lzma-dev
  rapidjson-dev
  zlib1g-dev
  libpng-dev
  libjpeg62-turbo-dev
  libmono-2.0-dev
  libmonoboehm-2.0-dev
  mono-mcs
  mono-runtime-common
  libegl-dev
  libgl-dev
  libgles-dev
  libglew-dev
  libopengl-dev
  libegl-mesa0
  libgl1-mesa-dri
  libogg-dev
  libvorbis-dev
  libtheora-dev
  libmpg123-dev
  libxmp-dev
  lame
  libasound2-dev
  pulseaudio
  libfreetype-dev
  libbullet-dev
  libenet-dev
  fonts-dejavu-core
  libx11-dev
  libxrandr-dev
  libxcursor-dev
  libxfixes-dev
  xvfb
  xauth
  xdotool
  libudev-dev
  libxkbcommon-dev
  libxi-dev
  x11-xkb-utils
  libwebsockets-dev
)

if [ "${1:-}" = "clang" ]; then
  PACKAGES+=(clang libclang-rt-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
