#!/usr/bin/env bash
# CPU time of `r5d probe` while the tester answers only the presence probe:
# the "IK" exchange then runs through all five 10-tick timeouts (about 5 s).
# Usage: bench/probe-cpu/measure.sh [BUILD_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
WORK=$(mktemp -d)
SIM_PID=
cleanup() {
  if [ -n "$SIM_PID" ]; then kill "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$WORK/xdg}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

"$BUILD_DIR/tools/r5d/r5d" init "$WORK/data" >/dev/null
mkfifo "$WORK/sim.in"
"$BUILD_DIR/tools/r5d-sim/r5d-sim" --data-dir "$WORK/data" --port 1 <>"$WORK/sim.in" >"$WORK/sim.log" 2>&1 &
SIM_PID=$!
echo "deaf on" >"$WORK/sim.in"
for _ in $(seq 50); do [ -L "$WORK/data/ports/COM1" ] && grep -q "deaf on" "$WORK/sim.log" && break; sleep 0.1; done

/usr/bin/time -f "elapsed %e s, user %U s, system %S s, CPU %P of one core" \
  "$BUILD_DIR/tools/r5d/r5d" probe --data-dir "$WORK/data" || true
