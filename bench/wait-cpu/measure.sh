#!/usr/bin/env bash
# CPU used by `r5d test` while it waits for a cable: the simulated tester
# answers at line speed (r5d-sim --pace) and nothing is plugged, so the series
# asks for a reading again and again. Prints the share of one core that r5d
# used over the measured span (user + system time from /proc/PID/stat).
# Usage: bench/wait-cpu/measure.sh [BUILD_DIR] [SECONDS]   (default: build, 30)
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
SECONDS_MEASURED=${2:-30}
WORK=$(mktemp -d)
SIM_PID=
R5D_PID=
cleanup() {
  for pid in "$R5D_PID" "$SIM_PID"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$WORK/xdg}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

"$BUILD_DIR/tools/r5d/r5d" init "$WORK/data" >/dev/null
sqlite3 "$WORK/data/Doviruvi.mdb" <<'SQL'
UPDATE SystemProperties SET ComAutomatisch=0, Comport=1;
INSERT INTO Kunden VALUES (3, 'Kunde', '');
INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer, Protokoll, Pruefzyklen)
  VALUES (7, 'Kabel1', 3, 3, 0, 1, 5);
INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7,1,5,2,5), (7,1,6,2,6);
SQL

mkfifo "$WORK/sim.in"
"$BUILD_DIR/tools/r5d-sim/r5d-sim" --data-dir "$WORK/data" --port 1 --pace <>"$WORK/sim.in" >"$WORK/sim.log" 2>&1 &
SIM_PID=$!
for _ in $(seq 50); do [ -L "$WORK/data/ports/COM1" ] && break; sleep 0.1; done

# The delivered administrator has no password: an empty line logs in.
echo | "$BUILD_DIR/tools/r5d/r5d" test --data-dir "$WORK/data" --project Kabel1 --tester Administrator \
  >"$WORK/r5d.out" 2>"$WORK/r5d.err" &
R5D_PID=$!

# Clock ticks of user + system time the process has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$R5D_PID/stat"; }

sleep 2  # past the start: port opened, settings sent, waiting for a cable
kill -0 "$R5D_PID" 2>/dev/null || { echo "r5d test ended early:" >&2; cat "$WORK/r5d.err" >&2; exit 1; }
HZ=$(getconf CLK_TCK)
t0=$(cpu_ticks)
s0=$(date +%s.%N)
sleep "$SECONDS_MEASURED"
t1=$(cpu_ticks)
s1=$(date +%s.%N)
kill -0 "$R5D_PID" 2>/dev/null || { echo "r5d test ended early:" >&2; cat "$WORK/r5d.err" >&2; exit 1; }
awk -v t="$((t1 - t0))" -v hz="$HZ" -v s0="$s0" -v s1="$s1" 'BEGIN {
  wall = s1 - s0; cpu = t / hz;
  printf "r5d test waiting for a cable: %.2f s CPU in %.1f s, %.2f %% of one core\n", cpu, wall, 100 * cpu / wall
}'
