#!/usr/bin/env bash
# Remakes the start-up intro (tenvaro_runtime/static/media/intro.mp4): three
# seconds of the product name over the page colour with a soft test tone, so a
# coach hears at once whether the speakers are connected.
# H.264 + AAC in MP4 decode with gstreamer1.0-libav and -plugins-good alone
# (no parser from -plugins-bad needed); moov up front lets it start from qrc.
set -euo pipefail
cd "$(dirname "$0")/.."
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
out=tenvaro_runtime/static/media/intro.mp4

ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=0x06070D:s=640x360:r=25:d=3" \
  -f lavfi -i "sine=frequency=523.25:sample_rate=44100:duration=1.5" \
  -f lavfi -i "sine=frequency=659.25:sample_rate=44100:duration=1.5" \
  -filter_complex "\
[0:v]drawtext=fontfile=${font}:text=Tenvaro:fontsize=76:fontcolor=0x2DBF6C:\
x=(w-text_w)/2:y=(h-text_h)/2-14:alpha='min(1,t/0.8)',\
drawbox=x=(iw-w)/2:y=ih/2+40:w='max(2,min(1,t/1.6)*240)':h=4:color=0xC76586:t=fill,\
fade=t=out:st=2.5:d=0.5[v];\
[1:a]afade=t=in:d=0.05,afade=t=out:st=1.3:d=0.2,pan=stereo|c0=c0|c1=0.2*c0[l];\
[2:a]afade=t=in:d=0.05,afade=t=out:st=1.0:d=0.5,pan=stereo|c0=0.2*c0|c1=c0[r];\
[l][r]concat=n=2:v=0:a=1,volume=0.5[a]" \
  -map "[v]" -map "[a]" \
  -c:v libx264 -preset veryslow -crf 30 -pix_fmt yuv420p -profile:v main -tune stillimage \
  -c:a aac -b:a 48k \
  -movflags +faststart -t 3 "$out"
ls -l "$out"
