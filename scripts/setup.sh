#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Safe to run again; never prompts. Run as root (CI) or with sudo available.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev pkg-config
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libssl-dev libjpeg-dev
  libgtest-dev libbenchmark-dev
  qt6-translations-l10n fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
