#!/usr/bin/env bash
# The fuzz targets: the portable code built for this machine with clang-14, AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer (project fuzz/, build folder ./build-fuzz or
# $Q7_FUZZ_BUILD_DIR).
#
#   fuzz.sh build          set-up and build every target
#   fuzz.sh check          build, then every target briefly over its corpus (what CI runs)
#   fuzz.sh run SECONDS    build, then every target for SECONDS each; new inputs are kept in
#                          the build folder's corpus/<target>, findings in artifacts/<target>
#   fuzz.sh run SECONDS T  the same for target T only
#   fuzz.sh runs COUNT [T] every target (or T) for COUNT executions
#   Further arguments after T go to libFuzzer (e.g. -fork=4 -max_len=1024).
#
# Any sanitizer report, crash, leak or hang fails the command; the last lines of a run give
# each target's executions and coverage.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${Q7_FUZZ_BUILD_DIR:-$root/build-fuzz}
mode=${1:-check}

log() { printf '[fuzz] %s\n' "$*" >&2; }

packages=(clang-14 libclang-rt-14-dev cmake ninja-build pkg-config
          libboost1.81-dev libboost-filesystem1.81-dev libfmt-dev libpng-dev libjpeg62-turbo-dev
          liblcms2-dev libfreetype-dev libagg-dev libutf8proc-dev fonts-dejavu-core)

# Memory limit of each target in MB, 2048 unless named here: the whole skin is held to
# the updater's own budget and a margin for the sanitizers.
declare -A rss_limits=([fuzz_skin]=400)

set_up() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  if [ "$(id -u)" -ne 0 ]; then
    log "missing ${missing[*]}; run as root to install them"
    exit 1
  fi
  log "installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

build_targets() {
  set_up
  cmake -S "$root/fuzz" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
  cmake --build "$build"
}

# run_target NAME SECONDS [libFuzzer options...]: prints "NAME runs N cov C ft F".
run_target() {
  local name=$1 seconds=$2
  shift 2
  local work="$build/corpus/$name" artifacts="$build/artifacts/$name"
  local seeds="$root/fuzz/corpus/$name" output="$build/logs/$name.log"
  mkdir -p "$work" "$artifacts" "$build/logs"
  [ -d "$seeds" ] && [ -n "$(ls -A "$seeds")" ] || { log "$name: no seed corpus in $seeds"; return 1; }
  # Seeds the build writes (too large to keep in git) join the corpus; a target's
  # dictionary, fuzz/targets/<name>.dict, is used when there is one.
  local extra=()
  [ -d "$build/seeds/$name" ] && extra+=("$build/seeds/$name")
  [ -f "$root/fuzz/targets/$name.dict" ] && extra+=("-dict=$root/fuzz/targets/$name.dict")
  # Leaks count as findings; a run that takes over 10 s on one input is a hang.
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
       "$build/$name" "$work" "$seeds" "${extra[@]}" -max_total_time="$seconds" -timeout=10 \
         -rss_limit_mb="${rss_limits[$name]:-2048}" -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" \
         >"$output" 2>&1; then
    log "$name: FAILED, see $output; the input is in $artifacts"
    tail -n 40 "$output" >&2
    return 1
  fi
  local runs cov ft
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$output" | tail -n 1)
  # With -fork the parent only counts, on its "#N:" lines.
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$output" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$output" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$output" | tail -n 1 | cut -d' ' -f2)
  printf '%-24s runs %10s  cov %6s  ft %6s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}"
}

case $mode in
  build)
    build_targets
    ;;
  check)
    build_targets
    failed=0
    while read -r target; do
      [ -n "$target" ] && { run_target "$target" 4 || failed=1; }
    done <"$build/targets.txt"
    exit $failed
    ;;
  run|runs)
    amount=${2:?usage: fuzz.sh run SECONDS [TARGET] | fuzz.sh runs COUNT [TARGET]}
    build_targets
    failed=0
    while read -r target; do
      [ -n "$target" ] || continue
      [ -z "${3:-}" ] || [ "$3" = "$target" ] || continue
      if [ "$mode" = run ]; then
        run_target "$target" "$amount" "${@:4}" || failed=1
      else
        run_target "$target" 0 -runs="$amount" "${@:4}" || failed=1
      fi
    done <"$build/targets.txt"
    exit $failed
    ;;
  *)
    sed -n '2,14p' "${BASH_SOURCE[0]}" >&2
    exit 2
    ;;
esac
