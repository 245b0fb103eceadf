#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is missing:
# among them a virtual display and a window manager for the tests of windows
# opening and closing, and the toolkit's X platform they run on.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config ccache
  clang libclang-rt-dev
  qt6-base-dev qt6-svg-dev qt6-speech-dev qt6-declarative-dev qt6-speech-flite-plugin
  libsqlite3-dev libssl-dev libicu-dev nlohmann-json3-dev
  libzip-dev liblzma-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev poppler-utils
  xvfb openbox qt6-qpa-plugins libxcb-cursor0
  fonts-dejavu-core fonts-lohit-deva fonts-noto-color-emoji fonts-noto-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
