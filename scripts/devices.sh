#!/usr/bin/env bash
# A read-only report on the camera and meters Quilvane can use on this computer: the packages and
# udev rules that give access, the attached devices of the makers it knows, whether this user may
# open them, and what libgphoto2 and spotread see. It changes nothing and always exits 0.
# The last two lines sum it up: "camera: ok | none | no access ..." and "meter: ...".
set -u
# Where the devices are looked for (the test of this script points them at a made-up tree).
sys=${DEVICES_SYSFS:-/sys}
usbfs=${DEVICES_USBFS:-/dev/bus/usb}

say() { printf '%s\n' "$*"; }
user=$(id -un)
groups=" $(id -Gn) "
in_group() { [[ $groups == *" $1 "* ]]; }

say "== Packages"
for p in libgphoto2-6 gphoto2 argyll udev systemd; do
  status=$(dpkg-query -W -f='${Status} ${Version}' "$p" 2>/dev/null)
  case $status in
    "install ok installed "*) say "$p: installed ${status##* }" ;;
    *) say "$p: not installed" ;;
  esac
done

say "== udev rules"
for rule in 60-libgphoto2-6.rules 55-Argyll.rules 70-uaccess.rules; do
  found=""
  for dir in /etc/udev/rules.d /run/udev/rules.d /usr/lib/udev/rules.d /lib/udev/rules.d; do
    [ -e "$dir/$rule" ] && { found="$dir/$rule"; break; }
  done
  say "$rule: ${found:-missing}"
done
for g in plugdev colord; do
  if getent group "$g" >/dev/null; then
    if in_group "$g"; then say "group $g: $user is a member"; else say "group $g: exists, $user is not a member"; fi
  else
    say "group $g: does not exist"
  fi
done
seat=$(loginctl show-session "${XDG_SESSION_ID:-}" -p Seat --value 2>/dev/null)
say "session seat: ${seat:-none (the local-seat access of 70-uaccess.rules does not apply)}"

usb=yes
if [ -d "$usbfs" ]; then
  say "== $usbfs: present"
else
  usb=no
  say "== $usbfs: missing (no USB devices can be opened here)"
fi

say "== USB devices of known makers"
camera=none
meter=none
camera_note=""
meter_note=""
# One device: prints it and whether this user may open its node; sets $access to yes or no and
# $group to the node's group.
check_node() {
  local node=$1
  access=no
  group=""
  if [ ! -e "$node" ]; then
    say "  node $node: missing"
    return
  fi
  local owner mode acl=""
  read -r owner group mode < <(stat -c '%U %G %a' "$node")
  command -v getfacl >/dev/null && acl=$(getfacl -cp "$node" 2>/dev/null | grep '^user:[^:]' | tr '\n' ' ')
  say "  node $node: owner $owner group $group mode $mode${acl:+ acl $acl}"
  [ -r "$node" ] && [ -w "$node" ] && access=yes
  if [ "$access" = yes ]; then
    say "  $user may open it"
  else
    if in_group "$group"; then
      say "  $user is in $group but may not open it"
    else
      say "  $user may not open it (group $group)"
    fi
  fi
}
# What to do about a node this user may not open; the rules give it the expected group.
advice() {
  local expected=$1
  if [ "${group:-root}" = root ]; then
    echo " (the node is not in group $expected: is the udev rules file there? then re-plug)"
  else
    echo " (join $group, or log in at the local seat; then re-plug)"
  fi
}
group=""
for dev in "$sys"/bus/usb/devices/*; do
  [ -r "$dev/idVendor" ] || continue
  vendor=$(<"$dev/idVendor")
  case $vendor in
    04b0) kind=camera ;;
    0765|0971|085c) kind=meter ;;
    *) continue ;;
  esac
  product=$(<"$dev/idProduct")
  name=$(cat "$dev/manufacturer" "$dev/product" 2>/dev/null | tr '\n' ' ')
  bus=$(<"$dev/busnum")
  num=$(<"$dev/devnum")
  say "$kind device: $vendor:$product ${name}at bus $bus device $num"
  check_node "$(printf '%s/%03d/%03d' "$usbfs" "$bus" "$num")"
  if [ "$kind" = camera ]; then
    if [ "$access" = yes ]; then camera=ok; elif [ "$camera" != ok ]; then camera="no access"; camera_note=$(advice plugdev); fi
  else
    if [ "$access" = yes ]; then meter=ok; elif [ "$meter" != ok ]; then meter="no access"; meter_note=$(advice colord); fi
  fi
done
[ "$camera" = none ] && [ "$meter" = none ] && say "(none)"

say "== gvfs"
if pgrep -f gvfs-gphoto2-volume-monitor >/dev/null 2>&1; then
  say "gvfs-gphoto2-volume-monitor is running: it may claim the camera before Quilvane does"
  [ "$camera" = ok ] && camera_note=" (gvfs may hold it: unmount the camera in the file manager)"
else
  say "gvfs-gphoto2-volume-monitor: not running"
fi

say "== gphoto2 --auto-detect"
if command -v gphoto2 >/dev/null; then
  timeout -k 5 20 gphoto2 --auto-detect 2>&1 | sed 's/^/  /'
else
  say "  gphoto2 (the command) is not installed; the camera module needs only libgphoto2"
fi

say "== spotread ports"
if ! command -v spotread >/dev/null; then
  say "  spotread is not installed (package argyll): no meter can be used"
  meter_note=" (install argyll)"
elif [ "$usb" = no ]; then
  say "  skipped: without $usbfs spotread waits for ever"
else
  ports=$(timeout -k 5 20 spotread -? 2>&1 | sed -n "/^ -c listno/,/^ -[a-zA-Z]/p" | grep -E "^ +([0-9]+ = |\*\*)")
  say "${ports:-  (no port list within 20 s)}"
fi

say "camera: ${camera}${camera_note}"
say "meter: ${meter}${meter_note}"
exit 0
