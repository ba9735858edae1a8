#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing. Runs apt-get update only when it has something to install.
#   scripts/install-deps.sh [--check]   (--check: only tell by the exit
#                                        status whether any is missing)
set -euo pipefail

packages=(
  g++ cmake ninja-build make
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libunicorn-dev
  dosbox
  nasm
  # the release files: archives, the floppy image and its check, git's file list
  zip unzip mtools dosfstools git
  # QEMU, Bochs and v86 peers (tests/peer/boot): SeaBIOS (QEMU's, and the
  # BIOS v86 boots); Bochs runs headless on SDL's dummy driver
  qemu-system-x86 seabios bochs bochs-sdl bochsbios vgabios
  # the web site's test (tests/site): the browser puppeteer-core drives
  chromium
)
# Node and npm for the web site and the DOSBox-X peer rows (npm ci of
# release/dosboxx); a Node that brings its own npm needs no Debian npm (the
# two conflict).
command -v node > /dev/null 2>&1 || packages+=(nodejs)
command -v npm > /dev/null 2>&1 || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
[ "${1:-}" = --check ] && exit 1

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
