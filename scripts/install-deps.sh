#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing.
#   install-deps.sh build   what building and running the programs needs
#   install-deps.sh test    that, plus the test frameworks and the independent judges
set -euo pipefail

build_pkgs=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libmpg123-dev libmp3lame-dev libsoxr-dev libjpeg62-turbo-dev libfftw3-dev portaudio19-dev
)
test_pkgs=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcddb2-dev
  bchunk libcdio-utils genisoimage xorriso libarchive-tools mpg123 lame sox cuetools python3-mutagen mp3val
  libxml2-utils poppler-utils libreoffice-calc-nogui libreoffice-writer-nogui
  xvfb xauth dbus-daemon
  clang libclang-rt-14-dev
)

pkgs=("${build_pkgs[@]}")
if [ "${1:-build}" = test ]; then pkgs+=("${test_pkgs[@]}"); fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then as_root=(sudo); else
    echo "These Debian packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq >/dev/null
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
