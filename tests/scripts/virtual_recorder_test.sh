#!/usr/bin/env bash
# The virtual recorder ./run.sh gives quorvane: made with a blank disc in the user's data
# folder when no CD drive is found, the same folder (and the disc burned in it) on every
# later start, nothing where a drive is found or the user set QUORVANE_VIRTUAL_RECORDER.
#   virtual_recorder_test.sh <scripts/virtual-recorder.sh> <vrdisc>
set -uo pipefail
script=$1
vrdisc=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# One machine: its /dev and its generic SCSI devices, and a user's data folder.
machine() {
  rm -rf "$work/dev" "$work/sg" "$work/data"
  mkdir -p "$work/dev" "$work/sg" "$work/data"
}
run() {
  env -u QUORVANE_VIRTUAL_RECORDER QV_DEV_DIR="$work/dev" QV_SCSI_GENERIC_DIR="$work/sg" XDG_DATA_HOME="$work/data" \
    "$script" "$@"
}
folder="$work/data/quorvane/virtual-recorder"

# No drive: a folder with a blank disc, said once.
machine
out=$(run "$vrdisc") || fail "no drive: the script failed"
[ "$out" = "$folder" ] || fail "no drive: printed '$out', not $folder"
[ -f "$folder/disc.ini" ] || fail "no drive: no disc in $folder"
toc=$("$vrdisc" toc "$folder" 2>&1) || fail "no drive: vrdisc cannot read the disc: $toc"
case "$toc" in *blank*) ;; *) fail "no drive: the disc is not blank: $toc" ;; esac

# The next start keeps the folder and its disc: nothing is made again.
out=$(run /bin/false) || fail "second start: the script failed (it made the disc again)"
[ "$out" = "$folder" ] || fail "second start: printed '$out'"

# A drive is found: nothing to do.
for drive in sr sg-cd sg-unknown; do
  machine
  case $drive in
    sr) touch "$work/dev/sr0" ;;
    sg-cd) touch "$work/dev/sg0"; mkdir -p "$work/sg/sg0/device"; echo 5 >"$work/sg/sg0/device/type" ;;
    sg-unknown) touch "$work/dev/sg3" ;;
  esac
  out=$(run "$vrdisc") || fail "$drive: the script failed"
  [ -z "$out" ] || fail "$drive: a virtual recorder was given beside a drive: $out"
  [ ! -e "$folder" ] || fail "$drive: $folder was made"
done

# A generic node of a disk is no drive.
machine
touch "$work/dev/sg1"
mkdir -p "$work/sg/sg1/device"
echo 0 >"$work/sg/sg1/device/type"
out=$(run "$vrdisc") || fail "disk only: the script failed"
[ "$out" = "$folder" ] || fail "disk only: printed '$out'"

# The user's own choice stands, an empty one too.
for chosen in "$work/mine" ""; do
  machine
  out=$(QUORVANE_VIRTUAL_RECORDER="$chosen" QV_DEV_DIR="$work/dev" QV_SCSI_GENERIC_DIR="$work/sg" XDG_DATA_HOME="$work/data" \
    "$script" "$vrdisc") || fail "chosen '$chosen': the script failed"
  [ -z "$out" ] || fail "chosen '$chosen': printed '$out'"
  [ ! -e "$folder" ] || fail "chosen '$chosen': $folder was made"
done

[ "$failures" -eq 0 ] && echo "virtual recorder: all cases pass"
exit "$failures"
