#!/bin/sh
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) in build/fuzz and runs each for SECONDS (default 60), starting
# from the seed files in fuzz/corpus. A longer run: tools/fuzz.sh 3600
set -e
seconds=${1:-60}
src=$(cd "$(dirname "$0")/.." && pwd)
out=${CRITORA_FUZZ_BUILD:-$src/build/fuzz}
CC=clang CXX=clang++ cmake -S "$src" -B "$out" -DCRITORA_FUZZ=ON -DCRITORA_WIDGETS=OFF \
    -DCRITORA_BENCHMARKS=OFF -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j2 --target fuzz_session_reader fuzz_settings_file fuzz_markup_check >/dev/null
for target in session_reader settings_file markup_check; do
    # Each target takes inputs as large as the real files it reads: a
    # session file with a full memo, a memo of 151 long lines, a settings file.
    case $target in
    session_reader) seeds=$src/fuzz/corpus/session; max_len=65536 ;;
    settings_file) seeds=$src/fuzz/corpus/settings; max_len=4096 ;;
    markup_check) seeds=$src/fuzz/corpus/markup; max_len=32768 ;;
    esac
    found=$out/corpus/$target
    mkdir -p "$found"
    echo "fuzzing $target for $seconds s"
    "$out/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -max_len=$max_len -artifact_prefix="$out/" \
        "$found" "$seeds" 2>"$out/$target.log" || { tail -n 60 "$out/$target.log"; exit 1; }
    grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec' "$out/$target.log"
done
