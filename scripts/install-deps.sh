#!/usr/bin/env bash
# Installs the Debian packages of the given groups when any is missing.
# Runs apt-get update only when it has something to install.
#   scripts/install-deps.sh [--check|--list] [GROUP...]
#     --check   only tell by the exit status whether any is missing
#     --list    print the groups' packages, one a line, installed or not
#               (for a fresh machine's apt-get install: .ci/run)
#     GROUP     build: the DOS programs, the simulated PC, the rig and their
#                      runners (what ./run.sh needs)
#               tests: the test suite, the release files, the web site's test
#               peers: the peer rows (DOSBox, QEMU, Bochs; DOSBox-X and v86
#                      on Node)
#               none given: all of them (./test.sh, ./peers.sh, CI)
set -euo pipefail

check=0
list=0
case "${1:-}" in
  --check) check=1; shift ;;
  --list) list=1; shift ;;
esac
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build tests peers)

# Node and npm: a Node that brings its own npm needs no Debian npm (the
# two conflict).
node_packages=()
command -v node > /dev/null 2>&1 || node_packages+=(nodejs)
command -v npm > /dev/null 2>&1 || node_packages+=(npm)

packages=(
  # the compilers and the build; ca-certificates for the download of Open
  # Watcom when no copy is found; unicorn, the rig's processor
  g++ cmake ninja-build make nasm ca-certificates libunicorn-dev
)
for group in "${groups[@]}"; do
  case "$group" in
    build) ;;
    tests)
      packages+=(
        googletest libgtest-dev libgmock-dev libbenchmark-dev
        # the DOS provider's test in DOSBox 0.74
        dosbox
        # the release files: archives, the floppy image and its check, git's
        # file list
        zip unzip mtools dosfstools git
        # the web site's test (tests/site): the browser puppeteer-core drives;
        # Node and npm for the release's emulators (npm ci of release/dosboxx)
        # and the list of peer sessions
        chromium "${node_packages[@]}"
      ) ;;
    peers)
      packages+=(
        dosbox
        # QEMU, Bochs and v86 peers (tests/peer/boot): SeaBIOS (QEMU's, and
        # the BIOS v86 boots); Bochs runs headless on SDL's dummy driver
        qemu-system-x86 seabios bochs bochs-sdl bochsbios vgabios
        # DOSBox-X (npm emulators) and v86 run on Node
        "${node_packages[@]}"
      ) ;;
    *)
      echo "install-deps.sh: no package group $group (groups: build tests peers)" >&2
      exit 2 ;;
  esac
done

if [ $list -eq 1 ]; then
  printf '%s\n' "${packages[@]}" | awk '!seen[$0]++'
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    case " ${missing[*]} " in
      *" $package "*) ;;
      *) missing+=("$package") ;;
    esac
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
[ $check -eq 1 ] && exit 1

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
