#!/usr/bin/env bash
# Starts Rovatune with a FAT image as the USB stick (no real stick needed): makes the image,
# mounts it through fusefat, describes it as a USB drive with a small fake sysfs tree and mount
# table (VTR_SYSFS_ROOT, VTR_MOUNTINFO; see docs/platform.md), fills a sample library and starts
# the program with a settings folder of its own. Unmounts when the program ends.
#   bash scripts/demo-stick.sh [folder]      (default: a new temporary folder)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-$(mktemp -d /tmp/rovatune-demo.XXXXXX)}
mkdir -p "$dir/stick" "$dir/config" "$dir/library"
[ -f "$dir/stick.img" ] || mkfs.vfat -F 32 -n CARSTICK -C "$dir/stick.img" $((64 * 1024)) >/dev/null
mountpoint -q "$dir/stick" || fusefat -o rw+ "$dir/stick.img" "$dir/stick" >/dev/null
trap 'fusermount -u "$dir/stick" 2>/dev/null || umount "$dir/stick" 2>/dev/null || true' EXIT

usb=devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdz/sdz1
mkdir -p "$dir/sys/$usb" "$dir/sys/dev/block" "$dir/sys/class/block"
ln -sfn "../../$usb" "$dir/sys/dev/block/8:161"
ln -sfn "../../$usb" "$dir/sys/class/block/sdz1"
printf '90 1 8:161 / %s rw,relatime shared:40 - vfat %s rw\n' "$dir/stick" "$dir/stick.img" >"$dir/mountinfo"

if [ -z "$(ls -A "$dir/library")" ]; then
  for a in "Aurora Lines" "Night Drive" "Coastal Road"; do
    mkdir -p "$dir/library/$a"
    for t in 1 2 3 4; do head -c $((20000 + RANDOM)) /dev/urandom >"$dir/library/$a/$(printf '%02d' $t) - Track $t.mp3"; done
  done
fi
mkdir -p "$dir/config/Vantor Software/Rovatune"
[ -f "$dir/config/Vantor Software/Rovatune/settings.ini" ] ||
  printf '[Database]\nLibrary path=%s/library/\n' "$dir" >"$dir/config/Vantor Software/Rovatune/settings.ini"
echo "stick: $dir/stick/   library: $dir/library/"
VTR_SYSFS_ROOT="$dir/sys" VTR_MOUNTINFO="$dir/mountinfo" XDG_CONFIG_HOME="$dir/config" ./build/app/rovatune "$@"
