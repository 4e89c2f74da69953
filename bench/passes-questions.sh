#!/usr/bin/env bash
# The question set of bench/pocketsphinx_passes: the ten questions of scripts/turn-timings.sh,
# spoken by espeak-ng and by flite (its 16 kHz voice slt, as the app speaks; the default kal is an
# 8 kHz voice pocketsphinx hears almost nothing of), as raw 16 kHz 16-bit mono files in OUT_FOLDER, and the list
# OUT_FOLDER/passes of lines "voice<TAB>raw file<TAB>reference text". The build runs it (bench
# preset), so the benchmark needs no set-up. Usage: bench/passes-questions.sh OUT_FOLDER
set -euo pipefail
out=${1:?out folder}
mkdir -p "$out"
questions=(
  "what is the weather like today"
  "tell me a joke please"
  "how are you today"
  "what is your name"
  "do you like music"
  "can you help me with my homework"
  "what time is it"
  "I feel sad today"
  "let us dance together"
  "where do you live"
)
list="$out/passes.new"
: > "$list"
for voice in espeak-ng flite; do
  for i in "${!questions[@]}"; do
    wav="$out/$voice-q$i.wav"
    case $voice in
      espeak-ng) espeak-ng -v en-us -s 150 -w "$wav" -- "${questions[$i]}" ;;
      flite) flite -voice slt -t "${questions[$i]}" -o "$wav" ;;
    esac
    sox "$wav" -r 16000 -c 1 -b 16 -e signed-integer -t raw "$out/$voice-q$i.raw"
    rm -f "$wav"
    printf '%s\t%s\t%s\n' "$voice" "$out/$voice-q$i.raw" "${questions[$i]}" >> "$list"
  done
done
mv "$list" "$out/passes"
