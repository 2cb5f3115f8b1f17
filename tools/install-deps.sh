#!/usr/bin/env bash
# Installs from Debian's packages everything the build, the run and the tests need.
# Idempotent: a machine that has it all is left alone within a second.
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
          mingw-w64 g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64
          xvfb xdotool x11-apps imagemagick fonts-ipafont-gothic locales python3 clang-format
          libfluidsynth-dev timgm6mb-soundfont xscreensaver x11-utils x11-xserver-utils dpkg-dev
          libx11-dev libxext-dev libxrandr-dev libxrender-dev clang-14 libclang-rt-14-dev llvm-14 fontconfig
          file x11-common lintian xserver-xorg-core xserver-xorg-video-dummy libxrandr2
          libxinerama1 libxrandr2:i386 libxinerama1:i386
          libwayland-dev wayland-protocols sway swaybg swayidle grim wtype swaylock twm xfonts-base
          weston mutter pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools
          gstreamer1.0-plugins-base python3-dbus python3-gi dbus
          libxss-dev libsystemd-dev plasma-wayland-protocols kwin-wayland)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Message boxes of the saver use the Japanese ANSI code page, which needs this locale.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
