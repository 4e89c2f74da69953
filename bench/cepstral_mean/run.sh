#!/usr/bin/env bash
# Word error rate of pocketsphinx by where a question comes in a session: alone (a fresh decoder),
# first, later (after the other questions of its voice), and after a press of 3 s of low noise,
# with the decoder's cepstral mean handled three ways: live (pocketsphinx's own carry-over),
# reset (the model's estimate at each utterance start), heard (the mean as the last utterance heard
# as words left it, the model's estimate before the first) and batch (each utterance re-decoded
# with its own mean). Twelve questions, five voices (espeak-ng en-us,
# en-gb; flite slt, rms, awb). Needs espeak-ng, flite, sox, g++. Usage: bench/cepstral_mean/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
qs=("what is the weather like today" "tell me a joke please" "how are you today" "what is your name"
  "do you like music" "can you help me with my homework" "what time is it" "I feel sad today"
  "let us dance together" "where do you live" "please turn on the lights" "what should I eat for dinner")
: > list
for v in espeak:en-us espeak:en-gb flite:slt flite:rms flite:awb; do
  for i in "${!qs[@]}"; do
    n=${v/:/-}-$i.raw
    case $v in
      espeak:*) espeak-ng -v "${v#*:}" -s 150 -w w.wav -- "${qs[$i]}" ;;
      flite:*) flite -voice "${v#*:}" -t "${qs[$i]}" -o w.wav ;;
    esac
    sox w.wav -r 16000 -c 1 -b 16 -e signed-integer -t raw "$n"
    printf '%s\t%s\t%s\n' "${v/:/-}" "$n" "${qs[$i]}" >> list
  done
done
# sox dithers the converted silence: a quiet room, not digital zeros.
sox -n -r 16000 -c 1 -b 16 s.wav trim 0 3 && sox -n -r 22050 -c 1 -b 16 s22.wav trim 0 3 && sox s22.wav -r 16000 -c 1 -b 16 -e signed-integer -t raw sil.raw
g++ -std=c++20 -O2 "$here/cepstral_mean.cpp" -o cepstral_mean $(pkg-config --cflags --libs pocketsphinx sphinxbase)
for mode in live reset heard batch; do ./cepstral_mean "$mode"; done
