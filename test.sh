#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a plain build, and a build under
# AddressSanitizer and UndefinedBehaviorSanitizer that also replays every fuzz corpus. The plain run
# also runs each test binary whole, shuffled and repeated, in one process; the sanitizer run keeps to
# a process per test case for its time, and is built at -O1, which flies the journeys several times
# faster than unoptimised code. Last, the fuzz targets are built with clang as libFuzzer programs,
# as the README documents, and each runs once over its corpus, so that that build cannot rot. A
# test that hangs fails at its timeout. Each test program links most of the program, so the disk
# the builds need is kept down: the plain build keeps no debug information, and the sanitizer build
# keeps the line tables its reports name and deletes its test programs once their tests have run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-debian.sh

jobs=$(nproc)
echo "Free disk space where the builds go: $(df -h --output=avail . | tail -1 | tr -d ' ')"
status=0
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DMAROVIN_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 || status=1
}
# The tests whose label matches, but for the whole runs.
run_labelled() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout 300 --label-regex "^$2\$" \
    --label-exclude whole --no-tests=error || status=1
}
# The sanitizer build's test programs, with the static checks. Where the disk holds them all, they
# are built with everything else in one build, which keeps every core busy through their compiles
# and links, and their tests run together, the long journeys beside the short tests; else they stay
# out of the default build and are built a few at a time, each few deleted once its tests have run
# (each test carries its program's name as its label).
run_in_groups() {
  local dir=$1 name file names=() files=() first='static|' group=4 apart=ON i; shift
  # Up to about 150 MB a program, and room to spare for the objects and the tests' own files.
  if (($(df --output=avail -BG . | tail -1 | tr -dc 0-9) >= 20)); then apart=OFF; fi
  cmake -S . -B "$dir" -DMAROVIN_WERROR=ON -DMAROVIN_TESTS_APART=$apart "$@"
  cmake --build "$dir" -j "$jobs"
  while IFS=$'\t' read -r name file; do
    names+=("$name")
    files+=("$file")
  done < "$dir/test_programs.txt"
  if [ $apart = OFF ]; then group=${#names[@]}; fi
  for ((i = 0; i < ${#names[@]}; i += group)); do
    cmake --build "$dir" -j "$jobs" --target "${names[@]:i:group}"
    run_labelled "$dir" "($first$(IFS='|'; echo "${names[*]:i:group}"))"
    rm -f "${files[@]:i:group}"
    first=
  done
}
# The fuzz targets alone, for they link most of the program; clang's own -O1 is enough to run a
# corpus once.
run_fuzzers() {
  local dir=$1 targets=()
  for folder in fuzz/*/CMakeLists.txt; do
    folder=${folder%/CMakeLists.txt}
    targets+=("fuzz_${folder#fuzz/}")
  done
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -DMAROVIN_WERROR=ON -DMAROVIN_LIBFUZZER=ON \
    -DMAROVIN_BENCH=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
    -DCMAKE_C_FLAGS_RELEASE=-O1
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 -R '^fuzz_replay\.' \
    --no-tests=error || status=1
}
run_suite build-test -DCMAKE_BUILD_TYPE=Release
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
run_in_groups build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMAROVIN_SANITIZE=ON
unset ASAN_OPTIONS UBSAN_OPTIONS
run_fuzzers build-fuzz
exit $status
