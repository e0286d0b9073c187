#!/usr/bin/env bash
# The device report on this computer: syntax, exit 0 within a minute, the packages of the camera
# module and the meters found, and on a machine with no USB bus no camera and no meter. Then over a
# made-up device tree: the devices of known makers listed with their nodes, and both usable.
set -u
script=$1
bash -n "$script" || { echo "FAIL: bash -n"; exit 1; }
start=$SECONDS
report=$(timeout 60 bash "$script" 2>&1)
rc=$?
printf '%s\n' "$report"
failed=0
expect() { grep -qE "$1" <<<"$report" || { echo "FAIL: no line matching '$1'"; failed=1; }; }
[ "$rc" -eq 0 ] || { echo "FAIL: exit $rc"; failed=1; }
[ $((SECONDS - start)) -le 60 ] || { echo "FAIL: took more than 60 s"; failed=1; }
expect '^libgphoto2-6: installed '
expect '^argyll: installed '
if [ -d /dev/bus/usb ]; then
  expect '^== /dev/bus/usb: present'
else
  expect '^== /dev/bus/usb: missing'
  expect '^  skipped: without /dev/bus/usb'
  expect '^camera: none$'
  expect '^meter: none$'
fi
# A made-up tree with a D7500 and a SpyderX attached, and stand-ins for gphoto2 and spotread.
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
add_device() {  # <sysfs name> <vendor> <product> <maker> <name> <bus> <device>
  local d="$fake/sys/bus/usb/devices/$1"
  mkdir -p "$d" "$fake/usb/$(printf %03d "$6")"
  echo "$2" >"$d/idVendor"; echo "$3" >"$d/idProduct"; echo "$4" >"$d/manufacturer"; echo "$5" >"$d/product"
  echo "$6" >"$d/busnum"; echo "$7" >"$d/devnum"
  : >"$fake/usb/$(printf '%03d/%03d' "$6" "$7")"
}
add_device 1-1 04b0 0439 "Nikon Corp." D7500 1 4
add_device 2-3 085c 0a00 Datacolor SpyderX 2 7
add_device 2-4 046d c52b Logitech Receiver 2 8
mkdir -p "$fake/bin"
printf '#!/bin/sh\necho "Nikon DSC D7500  usb:001,004"\n' >"$fake/bin/gphoto2"
printf '%s\n' '#!/bin/sh' 'cat >&2 <<END' 'usage: spotread [-options] [logfile]' \
  ' -c listno            Set instrument port from the following list (default 1)' \
  "    1 = '/dev/bus/usb/002/007 (Datacolor SpyderX)'" ' -t                   Use transmission mode' 'END' 'exit 1' \
  >"$fake/bin/spotread"
chmod +x "$fake/bin/gphoto2" "$fake/bin/spotread"
report=$(DEVICES_SYSFS="$fake/sys" DEVICES_USBFS="$fake/usb" PATH="$fake/bin:$PATH" timeout 60 bash "$script" 2>&1)
rc=$?
printf '%s\n' "$report"
[ "$rc" -eq 0 ] || { echo "FAIL: exit $rc with devices"; failed=1; }
expect '^camera device: 04b0:0439 Nikon Corp\. D7500 at bus 1 device 4$'
expect "^  node $fake/usb/001/004: owner "
expect '^meter device: 085c:0a00 Datacolor SpyderX at bus 2 device 7$'
expect '^  Nikon DSC D7500  usb:001,004$'
expect "^    1 = '/dev/bus/usb/002/007 \(Datacolor SpyderX\)'$"
grep -q Logitech <<<"$report" && { echo "FAIL: a device of another maker is listed"; failed=1; }
# The summary is the last two lines.
tail -n 2 <<<"$report" | head -n 1 | grep -q '^camera: ' || { echo "FAIL: camera is not the second last line"; failed=1; }
tail -n 1 <<<"$report" | grep -q '^meter: ' || { echo "FAIL: meter is not the last line"; failed=1; }
expect '^camera: ok'
expect '^meter: ok$'
exit $failed
