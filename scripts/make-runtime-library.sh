#!/usr/bin/env bash
# Makes the media of the built-in library (tenvaro_runtime/library): count-in
# tracks for the count-master, interval tracks for the tabata player and a
# beat for the sally player. Short mono MP3s, made from nothing but sox,
# espeak-ng and ffmpeg, so the repository holds no media of unknown origin.
# Run it again after changing it; the files are committed.
set -euo pipefail
export SOX_OPTS="-V1"  # no warnings about pads at the ends of generated tones

root="$(cd "$(dirname "$0")/.." && pwd)/tenvaro_runtime/library"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rate=44100

mp3() {  # wav in, mp3 out: mono, 48 kbit/s, no tags that carry the build date
  ffmpeg -loglevel error -y -i "$1" -ac 1 -ar $rate -c:a libmp3lame -b:a 48k -map_metadata -1 -write_xing 0 "$2"
}

# One beat of `seconds`: the given sound cut or padded to exactly that long.
beat() {  # in out seconds
  sox "$1" -r $rate -c 1 -b 16 "$2" trim 0 "$3" pad 0 "$3" trim 0 "$3"
}

count_track() {  # out bpm rounds
  local out="$1" bpm="$2" rounds="$3" len pieces=()
  len=$(awk "BEGIN{printf \"%.4f\", 60/$bpm}")
  local words=(eins zwei drei vier fünf sechs sieben acht)
  for i in "${!words[@]}"; do
    espeak-ng -v de -s 230 -a 180 -w "$work/w$i.wav" "${words[$i]}"
    beat "$work/w$i.wav" "$work/b$i.wav" "$len"
  done
  for ((r = 0; r < rounds; r++)); do
    for i in "${!words[@]}"; do pieces+=("$work/b$i.wav"); done
  done
  sox "${pieces[@]}" "$work/count.wav"
  mp3 "$work/count.wav" "$out"
}

click_track() {  # out bpm beats
  local len
  len=$(awk "BEGIN{printf \"%.4f\", 60/$2}")
  sox -n -r $rate -c 1 -b 16 "$work/hi.wav" synth 0.04 sine 1760 fade 0 0.04 0.03 pad 0 "$len" trim 0 "$len"
  sox -n -r $rate -c 1 -b 16 "$work/lo.wav" synth 0.04 sine 1100 fade 0 0.04 0.03 pad 0 "$len" trim 0 "$len"
  local pieces=()
  for ((i = 0; i < $3; i++)); do
    if ((i % 8 == 0)); then pieces+=("$work/hi.wav"); else pieces+=("$work/lo.wav"); fi
  done
  sox "${pieces[@]}" "$work/click.wav"
  mp3 "$work/click.wav" "$1"
}

interval_track() {  # out work rest rounds
  local out="$1" on="$2" off="$3" rounds="$4" pieces=()
  sox -n -r $rate -c 1 -b 16 "$work/go.wav" synth 0.6 sine 880 fade 0 0.6 0.2
  sox -n -r $rate -c 1 -b 16 "$work/tick.wav" synth 0.05 sine 1320 fade 0 0.05 0.04 pad 0 0.95
  sox -n -r $rate -c 1 -b 16 "$work/stop.wav" synth 0.9 sine 440 fade 0 0.9 0.3
  sox "$work/go.wav" "$work/go1.wav" pad 0 0.4
  local ticks=() rests=()
  for ((s = 1; s < on; s++)); do ticks+=("$work/tick.wav"); done
  sox "${ticks[@]}" "$work/work.wav"
  sox "$work/stop.wav" "$work/rest.wav" pad 0 "$((off - 1)).1"
  for ((r = 0; r < rounds; r++)); do pieces+=("$work/go1.wav" "$work/work.wav" "$work/rest.wav"); done
  sox "${pieces[@]}" "$work/interval.wav"
  mp3 "$work/interval.wav" "$out"
}

beat_track() {  # out bpm bars
  local len
  len=$(awk "BEGIN{printf \"%.4f\", 60/$2}")
  sox -n -r $rate -c 1 -b 16 "$work/kick.wav" synth 0.18 sine 90:45 fade 0 0.18 0.15 pad 0 "$len" trim 0 "$len"
  sox -n -r $rate -c 1 -b 16 "$work/snare.wav" synth 0.12 whitenoise fade 0 0.12 0.1 vol 0.5 pad 0 "$len" trim 0 "$len"
  local pieces=()
  for ((b = 0; b < $3; b++)); do pieces+=("$work/kick.wav" "$work/snare.wav" "$work/kick.wav" "$work/snare.wav"); done
  sox "${pieces[@]}" "$work/drums.wav"
  local seconds
  seconds=$(soxi -D "$work/drums.wav")
  sox -n -r $rate -c 1 -b 16 "$work/pad.wav" synth "$seconds" sine 220 sine 277 sine 330 remix - vol 0.08 tremolo 2 60
  sox -m "$work/drums.wav" "$work/pad.wav" "$work/beat.wav" norm -3
  mp3 "$work/beat.wav" "$1"
}

rm -rf "$root"
mkdir -p "$root/Countmaster" "$root/Tabata" "$root/Sally"
click_track "$root/Countmaster/click.mp3" 120 32
count_track "$root/Countmaster/Zaehlen 1-8 Tempo 120.mp3" 120 4
count_track "$root/Countmaster/Zaehlen 1-8 Tempo 144.mp3" 144 4
interval_track "$root/Tabata/Intervall 20-10.mp3" 20 10 4
interval_track "$root/Tabata/Intervall 30-15.mp3" 30 15 2
beat_track "$root/Sally/Kraft Ausdauer 100 BPM.mp3" 100 30
du -sh "$root"
