#!/usr/bin/env bash
# make_general_sounds.sh FOLDER: writes the program folder's "General Sounds" into FOLDER: the
# effects synthesised by sox, the test call spoken by espeak-ng, and the default background music.
# Wave files are mono 16-bit PCM at 22.05 kHz, the format every sound of the program folder keeps;
# sox runs repeatable (-R), so a rebuild makes the same bytes.
set -euo pipefail
folder=$1
mkdir -p "$folder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wave=(-R -r 22050 -b 16 -e signed-integer)
# synthesise PATH LENGTH SOURCES... -- EFFECTS...: LENGTH seconds of sox's synth sources (one
# channel each, mixed into one), through EFFECTS, written to PATH.
synthesise() {
  local path=$1 length=$2; shift 2
  local sources=()
  while [ "$1" != "--" ]; do sources+=("$1"); shift; done
  shift
  local channels=0 word
  for word in "${sources[@]}"; do
    [[ $word =~ ^(sine|square|whitenoise|pinknoise|brownnoise)$ ]] && channels=$((channels + 1))
  done
  sox "${wave[@]}" -c "$channels" -n -c 1 "$path" synth "$length" "${sources[@]}" remix - "$@"
}

# effect NAME LENGTH SOURCES... -- EFFECTS...: a sound of the folder, as synthesise makes it.
effect() {
  local name=$1; shift
  synthesise "$folder/$name" "$@"
}

# loop NAME LENGTH SOURCES... -- EFFECTS...: a sound that plays round and round without a seam:
# LENGTH seconds, whose last half second is the sound's own continuation faded into its beginning
# with equal power, so that its end runs on into its start.
loop() {
  local name=$1 length=$2; shift 2
  local fade=0.5 long=$work/long-$name
  synthesise "$long" "$(awk -v l="$length" -v f="$fade" 'BEGIN { print l + f }')" "$@"
  sox -R "$long" "$work/body-$name" trim "$fade" "=$length"
  sox -R "$long" "$work/tail-$name" trim "$length" fade q 0 "$fade" "$fade"
  sox -R "$long" "$work/head-$name" trim 0 "$fade" fade q "$fade"
  # Mixed at full volume each: sox would otherwise halve both.
  sox -R -m -v 1 "$work/tail-$name" -v 1 "$work/head-$name" "$work/joint-$name"
  sox -R "$work/body-$name" "$work/joint-$name" "$folder/$name"
}

# shellcheck source=radio_voice.sh
source "$(dirname "$0")/radio_voice.sh"

sox "${wave[@]}" -c 1 -n "$folder/silence.wav" trim 0 0.5
effect click.wav 0.02 square 1800 -- fade q 0.001 0.02 0.015 gain -6
# Loops: the engine's rumble and the jets' steady hiss.
# The rumble has no wander of its own below 30 Hz, or its level would drift from pass to pass.
# Its roar reaches up to where small speakers play, so that the user hears it swell with the
# throttle rather than feel a hum. It leaves the callouts spoken over it room below full scale
# (radio_voice.sh).
loop DescentEngineNoise.wav 4 brownnoise pinknoise -- highpass 30 lowpass 3000 gain -n -6
loop rcscont.wav 2 whitenoise -- gain -10 sinc 2000-6000 gain -n -6
# Single events.
effect RCSBoom2.wav 0.3 brownnoise -- lowpass 900 fade q 0.005 0.3 0.28 gain -n -2
effect separate.wav 1.2 brownnoise sine 55 -- lowpass 600 fade q 0.01 1.2 1.1 gain -n -1
effect boom.wav 3 brownnoise -- lowpass 300 gain -10 reverb 60 fade q 0.01 3 2.8 gain -n -1
effect bounceoff.wav 0.6 sine 180 sine 430 -- fade q 0.002 0.6 0.58 gain -n -2
effect harddock.wav 1 sine 120 sine 310 sine 770 -- fade q 0.002 1 0.95 gain -10 reverb 30 gain -n -1
effect scapeintunnel.wav 2 pinknoise -- gain -10 sinc 900-2500 tremolo 7 60 gain -n -4
radio_voice en-us "Test eleven. Radio check, how do you read." "$folder/test11.wav" "$work"

# The default music: a slow tune in A minor, plucked, over a soft pad of its chords (A minor, F, C,
# G, then the tune again varied), in a wide room. It is mixed quiet, well under the engine's
# rumble at any throttle, and its two ears differ a little (the right's pad a touch sharp), so that
# neither channel repeats as a buzz.
beat=0.8
tune=(A4 C5 E5 C5  A4 F4 A4 C5  G4 E4 G4 C5  B4 D5 B4 G4
      A4 E5 D5 C5  C5 A4 F4 A4  E4 G4 C5 E5  D5 B4 G4 B4)
# The chords in hertz: A minor, F, C, G.
chords=("110 130.81 164.81" "87.31 110 130.81" "130.81 164.81 196" "98 123.47 146.83")
notes=()
for n in "${!tune[@]}"; do
  sox -R -r 44100 -c 1 -n "$work/note$n.wav" synth "$beat" pluck "${tune[$n]}" \
    fade q 0.005 "$beat" 0.3
  notes+=("$work/note$n.wav")
done
sox -R "${notes[@]}" "$work/tune.wav"
bar=$(awk -v b="$beat" 'BEGIN { print 4 * b }')
pads=()
for n in 0 1 2 3 4 5 6 7; do
  read -r -a chord <<< "${chords[$((n % 4))]}"
  read -r -a sharp <<< "$(awk -v c="${chords[$((n % 4))]}" \
    'BEGIN { split(c, f, " "); printf "%.2f %.2f %.2f", f[1] * 1.003, f[2] * 1.003, f[3] * 1.003 }')"
  sox -R -r 44100 -c 6 -n -c 2 "$work/pad$n.wav" synth "$bar" \
    sine "${chord[0]}" sine "${chord[1]}" sine "${chord[2]}" \
    sine "${sharp[0]}" sine "${sharp[1]}" sine "${sharp[2]}" \
    remix 1,2,3 4,5,6 fade q 0.6 "$bar" 0.6
  pads+=("$work/pad$n.wav")
done
sox -R "${pads[@]}" "$work/pads.wav" gain -8
sox -R -M "$work/tune.wav" "$work/tune.wav" "$work/tune2.wav"
sox -R -m "$work/tune2.wav" "$work/pads.wav" "$work/piece.wav" reverb 50 50 80 \
  fade q 0.05 -0 0.4 gain -n -14
sox -R "$work/piece.wav" -C 128 "$folder/backgroundmusic.mp3"
