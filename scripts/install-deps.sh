#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmarks need.
# Packages already present are skipped, so a second run costs a few milliseconds.
set -euo pipefail

packages=(
  cmake g++ ninja-build ccache
  qtbase5-dev qtbase5-dev-tools qttools5-dev-tools
  libqt5sql5-sqlite libqt5serialport5-dev qtscript5-dev libqt5gamepad5-dev
  qtdeclarative5-dev libqt5opengl5-dev qml-module-qtquick-virtualkeyboard qtvirtualkeyboard-plugin
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-layouts qml-module-qt-labs-folderlistmodel
  libusb-1.0-0-dev pkg-config umockdev libgl1-mesa-dri xvfb xauth xdotool x11-utils socat sqlite3 libbenchmark-dev
  python3-ezdxf
  # The script editor's fixed-pitch face, "DejaVu Sans Mono", and the faces
  # the tests' texts are drawn in.
  fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
