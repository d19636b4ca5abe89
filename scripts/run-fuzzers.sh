#!/usr/bin/env bash
# Runs each fuzzer for $1 seconds from its seed corpus in fuzz/corpus/. New inputs
# go to a scratch folder, so the committed corpus stays small; a finding is written
# to build-fuzz/ and fails the run.
set -euo pipefail
seconds=${1:-60}
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in list_file image_pair kept_jpeg metadata; do
    mkdir -p "$scratch/$target" "$scratch/$target.tmp"
    if ! TMPDIR="$scratch/$target.tmp" build-fuzz/fuzz/${target}_fuzzer -max_total_time="$seconds" -malloc_limit_mb=512 \
            -artifact_prefix=build-fuzz/ -print_final_stats=1 \
            "$scratch/$target" "fuzz/corpus/$target" > "$scratch/$target.log" 2>&1; then
        grep -v -E '^(#|INFO|libpng|Corrupt JPEG|Premature|Invalid|Bogus|Unsupported|JPEG)' "$scratch/$target.log" | tail -40 >&2
        echo "${target}_fuzzer: finding written to build-fuzz/" >&2
        exit 1
    fi
    echo "${target}_fuzzer: $(grep -o 'number_of_executed_units: [0-9]*' "$scratch/$target.log" | cut -d' ' -f2) inputs, no finding"
done
