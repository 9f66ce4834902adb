#!/usr/bin/env bash
# Instructions per second of 48 kHz stereo audio spent in FenwaProcessor::render, counted by
# callgrind over the offline renderer on a 4 s plucked-string phrase at block 128. Stable on a
# loaded machine, unlike CPU time. Several build folders side by side compare them in one run:
#
#   bench/instruction_counts.sh build [build-before ...]
#
# Needs valgrind and the tools fenwa-render and fenwa-phrase in each build folder.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=$1
seconds=4
"$first/tools/fenwa-phrase" "$work/phrase.wav" --seconds "$seconds"
"$first/tools/fenwa-phrase" "$work/silence.wav" --seconds "$seconds" --silence

everyStage=(--set gate.enabled=1 --set cab.room=40 --set chorus.enabled=1 --set mod.tremDepth=50
            --set mod.motion=50 --set mod.shimmer=50 --set delay.enabled=1 --set delay.duck=6
            --set reverb.enabled=1 --set reverb.type=2 --set reverb.duck=4 --set output.limiter=1
            --set output.dither=1)

count() # build input settings...
{
    local build=$1 input=$2
    shift 2
    valgrind --tool=callgrind --callgrind-out-file="$work/out" --toggle-collect='FenwaProcessor::render*' \
        "$build/tools/fenwa-render" "$input" "$work/rendered.wav" --block 128 "$@" > /dev/null 2>&1
    local total
    total=$(grep -E '^(summary|totals):' "$work/out" | head -1 | awk '{ print $2 }')
    awk -v t="$total" -v s="$seconds" 'BEGIN { printf "%8.1f M", t / s / 1e6 }'
}

printf '%-44s' "configuration"
for build in "$@"; do printf "%16s" "$(basename "$(dirname "$(realpath "$build")")")"; done
printf '\n'
run() # label input settings...
{
    local label=$1
    shift
    printf '%-44s' "$label"
    for build in "${builds[@]}"; do printf "%16s" "$(count "$build" "$@")"; done
    printf '\n'
}
builds=("$@")
run "every stage on, 2x" "$work/phrase.wav" "${everyStage[@]}" --set engine.oversampling=1
run "every stage on, 8x" "$work/phrase.wav" "${everyStage[@]}" --set engine.oversampling=3
run "default settings, 2x" "$work/phrase.wav" --set engine.oversampling=1
run "every stage on, 2x, digital silence" "$work/silence.wav" "${everyStage[@]}" --set engine.oversampling=1
