#!/usr/bin/env bash
# The virtual recorder quorvane gets on a machine without a CD drive. Prints the folder to
# put in QUORVANE_VIRTUAL_RECORDER, and makes it, with a blank 80-minute CD-R, the first
# time; prints nothing where a drive is found or the variable is set already (even to
# nothing: the user chose).
#   virtual-recorder.sh <path of vrdisc>
# Drives are looked for as quorvane looks for them: a /dev/srN node, or a generic /dev/sgN
# node of a CD device (one whose kind cannot be read counts, as quorvane tries it).
# QV_DEV_DIR and QV_SCSI_GENERIC_DIR look elsewhere than /dev and
# /sys/class/scsi_generic (tests).
set -euo pipefail
vrdisc=$1
dev=${QV_DEV_DIR:-/dev}
generic=${QV_SCSI_GENERIC_DIR:-/sys/class/scsi_generic}

[ -n "${QUORVANE_VIRTUAL_RECORDER+set}" ] && exit 0

has_drive() {
  local node type
  for node in "$dev"/sr[0-9]*; do
    [ -e "$node" ] && return 0
  done
  for node in "$dev"/sg[0-9]*; do
    [ -e "$node" ] || continue
    type="$generic/$(basename "$node")/device/type"
    if [ ! -r "$type" ] || [ "$(cat "$type")" = 5 ]; then return 0; fi
  done
  return 1
}
has_drive && exit 0

folder="${XDG_DATA_HOME:-$HOME/.local/share}/quorvane/virtual-recorder"
# Made once: the disc burned in it stays for the next start.
if [ ! -e "$folder/disc.ini" ]; then
  mkdir -p "$folder"
  "$vrdisc" create "$folder" 80 >/dev/null
fi
echo "$folder"
