#!/usr/bin/env bash
# Installs the Debian packages the build, the viewer and the tests need, when
# any of them is missing. Extra package names may be given as arguments.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri libjpeg-dev libpng-dev
  libtinygltf-dev nlohmann-json3-dev libstb-dev
  python3-dev pybind11-dev python3-numpy
  libgtest-dev libgmock-dev
  lib3ds-dev assimp-testmodels s3d-data glmark2-data gl-117-data
  xvfb xauth xfonts-base xdotool
  desktop-file-utils dpkg-dev file strace
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
run_as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
run_as_root apt-get update -q
run_as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
