#!/usr/bin/env bash
# Whole-process render speed: runs tarnel-render (a Release build) over every real module and prints,
# for each, the song time rendered per CPU second (user + system) of the process, "times real time".
# A module that holds samples the default refuses (compressed or stereo) is rendered with --full-format,
# and its row says so. The last row adds up every module rendered.
# Usage: bench/render_speed.sh [build folder] [modules folder] [tarnel-render options...]
#   defaults: build-bench (configured and built here as Release) and ../shared/modules, or $TARNEL_MODULES;
#   the options, such as --sound best, go to every render
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-bench}"
modules="${2:-${TARNEL_MODULES:-$top/../shared/modules}}"
options=("${@:3}")
runs=5  # the fastest of five runs, to keep other load on the machine out of the figure

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tarnel-render >/dev/null
render="$build/tools/tarnel-render"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# CPU seconds (user + system) of one render with the options in $format; its report line is left in
# $scratch/report. perf's task clock is exact to the microsecond; the shell's times, the fallback, only
# to the millisecond.
if perf stat -x, -o /dev/null -e task-clock true >/dev/null 2>&1; then
  cpu_seconds() {
    perf stat -x, -o "$scratch/stat" -e task-clock "$render" "${format[@]}" -o "$scratch/out.wav" "$1" \
      >"$scratch/report" 2>"$scratch/errors" || return 1
    awk -F, '$3 == "task-clock" { printf "%.4f", $1 / 1000 }' "$scratch/stat"
  }
else
  cpu_seconds() {
    local TIMEFORMAT='%3U %3S' times
    times=$( { time "$render" "${format[@]}" -o "$scratch/out.wav" "$1" >"$scratch/report" 2>"$scratch/errors"; } 2>&1 ) ||
      return 1
    awk '{ printf "%.3f", $1 + $2 }' <<<"$times"
  }
fi

printf '%-42s %10s %12s %12s\n' module "song (s)" "CPU (s)" "x real time"
shopt -s nullglob
totalFrames=0 totalCpu=0
for module in "$modules"/*.it; do
  name="$(basename "$module")"
  format=("${options[@]}")
  if ! "$render" "${format[@]}" -o "$scratch/out.wav" "$module" >/dev/null 2>"$scratch/errors" &&
    grep -qE "Bit 3 samples not supported|Stereo samples not supportede" "$scratch/errors"; then
    format+=(--full-format)
    name="$name (--full-format)"
  fi
  best=""
  for ((run = 0; run < runs; run++)); do
    if ! cpu="$(cpu_seconds "$module")"; then
      printf '%-42s %s\n' "$name" "not rendered: $(tail -n 1 "$scratch/errors")"
      continue 2
    fi
    if [ -z "$best" ] || awk -v a="$cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$cpu"; fi
  done
  # "Rendered 2:31.5 (6,681,000 frames) to ..." gives the frames.
  frames="$(sed -n 's/^Rendered .* (\([0-9,]*\) frames).*/\1/p' "$scratch/report" | tr -d ,)"
  awk -v name="$name" -v frames="$frames" -v cpu="$best" 'BEGIN {
    song = frames / 44100
    if (cpu > 0) printf "%-42s %10.1f %12.4f %12.0f\n", name, song, cpu, song / cpu
    else printf "%-42s %10.1f %12s %12s\n", name, song, "< 0.001", "> " int(song / 0.001)
  }'
  totalFrames=$((totalFrames + frames))
  totalCpu="$(awk -v a="$totalCpu" -v b="$best" 'BEGIN { print a + b }')"
done
awk -v frames="$totalFrames" -v cpu="$totalCpu" 'BEGIN {
  if (cpu > 0) printf "%-42s %10.1f %12.4f %12.0f\n", "all rendered", frames / 44100, cpu, frames / 44100 / cpu
}'
