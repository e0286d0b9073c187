#!/usr/bin/env bash
# The device report on this computer: syntax, exit 0 within a minute, and on a machine with no
# USB bus it says so, finds the packages of the camera module and the meters, and reports no
# camera and no meter.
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
# The summary is the last two lines.
tail -n 2 <<<"$report" | head -n 1 | grep -q '^camera: ' || { echo "FAIL: camera is not the second last line"; failed=1; }
tail -n 1 <<<"$report" | grep -q '^meter: ' || { echo "FAIL: meter is not the last line"; failed=1; }
exit $failed
