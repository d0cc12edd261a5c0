#!/usr/bin/env bash
# Installs the Debian 12 packages Tenvaro needs. The one place dependencies are
# listed, in two parts: what building and running the program takes, and what
# only the tests and benchmarks take.
#   bash scripts/install-deps.sh          everything (tests and CI)
#   bash scripts/install-deps.sh --run    only what the program needs
set -euo pipefail

run_packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # Qt 6.4
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev qt6-websockets-dev qt6-svg-dev qt6-tools-dev
  qt6-qpa-plugins qt6-l10n-tools qt6-translations-l10n libgl-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qtmultimedia
  qml6-module-qtqml-models qml6-module-qtqml
  # the blur behind the team edit dialog
  qml6-module-qt5compat-graphicaleffects
  # Qt Multimedia's GStreamer backend plays without a sound device
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # libraries
  qcoro-qt6-dev nlohmann-json3-dev libzip-dev zlib1g-dev
  # the JSON validity check and member walks
  libsimdjson-dev
  # the account's session in the desktop's Secret Service
  qtkeychain-qt6-dev libsecret-1-0
  # Boost.Beast (header-only) for the host's HTTP transport
  libboost-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libfftw3-dev libqrencode-dev libzxing-dev
  # SHA-256 of song files shared with peers (libcrypto)
  libssl-dev
  # text and the emoji of the menus
  fonts-dejavu-core fonts-noto-color-emoji
)

test_packages=(
  # tests and benchmarks
  # the JSON benchmark compares the project's own passes with RapidJSON too
  rapidjson-dev
  libbenchmark-dev sox ffmpeg zip unzip xvfb xauth iproute2 wrk
  # MP3s as the LAME encoder itself writes them, beside FFmpeg's
  lame
  # the player tests capture what GStreamer plays with a sink of their own
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  # the load benchmark measures the host against nginx serving the same bytes,
  # with h2load's several threads as a client that is not the limit
  nginx nghttp2-client
  # the web remote page is tested in headless Chromium driven by Selenium
  chromium chromium-driver python3-selenium
  # the local account backend of the tests: a throwaway PostgreSQL cluster with
  # pgTAP, the wire stand-in in Python, a keyring on a private session bus, and
  # the desktop entry's checks
  postgresql-15 postgresql-15-pgtap python3-psycopg2 python3-jwt
  gnome-keyring dbus-daemon desktop-file-utils xdg-utils
  # the remote black box drives the program on Xvfb through the accessibility
  # bus (at-spi2-core) from Python (GObject bindings), screenshots by ffmpeg
  at-spi2-core gir1.2-atspi-2.0 python3-gi
  # scripts/make-runtime-library.sh speaks the count-in tracks
  espeak-ng
)

case "${1:-}" in
  --run) packages=("${run_packages[@]}") ;;
  "") packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [--run]" >&2; exit 2 ;;
esac

export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
