#!/usr/bin/env bash
# Installs the Debian packages the tool, its tests and its resource script need, when any is missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
      qt6-base-dev libsdl2-mixer-dev fonts-liberation
      xvfb xauth xdotool x11-utils metacity pulseaudio pulseaudio-utils imagemagick
      espeak-ng sox poppler-utils desktop-file-utils locales
      libcups2-dev cups-daemon cups-client)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
