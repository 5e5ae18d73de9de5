#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the fixtures need.
# Only what is missing is installed; `apt-get update` runs once, and only then.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools
  # the blur material reads the screen from the X server directly
  libxcb1-dev
  libgtest-dev libgmock-dev libicu-dev libfontconfig-dev
  # XXH3-128 of every copy, to read it back from the stick
  libxxhash-dev
  # fonts: a sans-serif for text, an icon font for the toolkit's glyphs
  fonts-dejavu-core fonts-material-design-icons-iconfont fontconfig
  # tag fixtures and independent oracles
  ffmpeg lame flac vorbis-tools opus-tools sox python3 python3-mutagen libtag1-dev
  # real FAT sticks through FUSE, an independent reader of a FAT folder's entry order, and a stick
  # that lies (tests/support/lying_stick.py)
  dosfstools fusefat fuse3 fatsort python3-fusepy
  # the play-order benchmark fills its FAT images before mounting them
  mtools
  # uninstaller tests: terminals (script), dropping root (setpriv), a desktop's launcher (gio)
  util-linux libglib2.0-bin
  # a real X server started by the tests of top-level windows, a window manager for it, and the
  # tools to query, drive and photograph it
  xvfb xauth x11-utils libxcb-cursor0 xdotool openbox xcompmgr imagemagick
  # local HTTPS server for update checks, fuzzing
  openssl clang libclang-rt-dev
  # the test script's second run under another locale
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The test script runs the suite a second time under a Swedish locale (its collation orders
# letters differently from C): build that locale when the system lacks it.
if ! locale -a 2>/dev/null | grep -qx 'sv_SE.utf8'; then
  echo "setup: generating sv_SE.UTF-8"
  localedef -i sv_SE -f UTF-8 sv_SE.UTF-8
fi
