#!/usr/bin/env bash
# Records a transcript of ArgyllCMS's spotread with a real meter, run exactly as Quilvane runs it
# (spotread -e -x -N -c <port> [-y l], ARGYLL_NOT_INTERACTIVE=1, LC_ALL=C): its port list, then every
# key typed and everything it writes, in order. Type a line to send a key: an empty line reads,
# "k" calibrates, "q" ends.
#   scripts/record-spotread.sh [-c port] [-y displaytype] [transcript-file]
set -euo pipefail

port=1
display=()
while getopts "c:y:h" option; do
  case "$option" in
    c) port="$OPTARG" ;;
    y) display=(-y "$OPTARG") ;;
    *) sed -n '2,7p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
out="${1:-spotread-$(date -u +%Y%m%d-%H%M%S).txt}"
spotread="${QUILVANE_SPOTREAD:-/usr/bin/spotread}"

if [ ! -x "$spotread" ]; then
  echo "No spotread at $spotread (Debian: apt-get install argyll)" >&2
  exit 1
fi
if [ -z "${QUILVANE_SPOTREAD:-}" ] && [ ! -d /dev/bus/usb ]; then
  echo "No /dev/bus/usb: spotread would block while it probes; no meter can be attached here" >&2
  exit 1
fi

export ARGYLL_NOT_INTERACTIVE=1 LC_ALL=C
command=("$spotread" -e -x -N -c "$port" "${display[@]}")
{
  echo "# spotread transcript, $(date -u +%Y-%m-%dT%H:%M:%SZ), $(uname -srm)"
  echo "# program: $spotread"
  echo "# USB: $(ls /dev/bus/usb 2>/dev/null | tr '\n' ' ')"
  echo "# ---- $spotread -?"
  timeout 30 "$spotread" -? 2>&1 || true
  echo "# ---- ${command[*]}"
} > "$out"
echo "Recording to $out; an empty line reads, k calibrates, q ends." >&2

# Keys go to spotread and, marked, into the transcript; its output is appended as it arrives.
while IFS= read -r key; do
  printf '%s\n' "$key"
  printf '\n# >>> key %q at %s\n' "$key" "$(date -u +%H:%M:%S.%3N)" >> "$out"
  [ "$key" = q ] && break
done | "${command[@]}" 2>&1 | tee -a "$out"
status=${PIPESTATUS[1]}
printf "\n# ---- exit status %s\n" "$status" >> "$out"
echo "Transcript saved: $out" >&2
