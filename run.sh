#!/usr/bin/env bash
# Builds an optimised quorvane (and zendrel) and starts quorvane.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "quorvane is a desktop program and needs a display: no DISPLAY or WAYLAND_DISPLAY is set." >&2
  echo "Built: build/release/bin/quorvane (start it from a desktop session)." >&2
  exit 1
fi
# Without a drive, a virtual recorder in the user's data folder stands in for one.
if recorder=$(scripts/virtual-recorder.sh build/release/bin/vrdisc) && [ -n "$recorder" ]; then
  export QUORVANE_VIRTUAL_RECORDER="$recorder"
  echo "No CD drive was found: quorvane records to the virtual recorder in $recorder (see README, \"Drives, and burning without one\")."
fi
exec build/release/bin/quorvane "$@"
