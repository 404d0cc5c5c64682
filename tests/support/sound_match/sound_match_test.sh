#!/usr/bin/env bash
# sound_match against recordings made from its own render of the show's
# soundtrack with ffmpeg: each kind of wrong sound is told apart from the
# right one, and says why.
# Run as: bash sound_match_test.sh SOUND_MATCH DATA_DIR
set -u
MATCH="$1"
DATA="$2"
T="$(mktemp -d /tmp/sound-match-test-XXXXXX)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
ff() { ffmpeg -v error -y "$@" || fail "ffmpeg $*"; }

# A 22 s render, from which every recording is made.
"$MATCH" --data "$DATA" --sound-seconds 20 --write-reference "$T/ref.wav" "$DATA/../nothing" >/dev/null 2>&1
ff -f lavfi -i "anullsrc=r=44100:cl=stereo" -t 22 "$T/silence.wav"
"$MATCH" --data "$DATA" --sound-seconds 20 --write-reference "$T/ref.wav" "$T/silence.wav" >/dev/null 2>&1
[ -s "$T/ref.wav" ] || fail "no reference written"

ff -i "$T/ref.wav" -af "atrim=0:16.2,adelay=700|700,apad=whole_dur=19.9" "$T/show.wav"  # the show: late 0.7 s, then silence
ff -i "$T/show.wav" -ar 48000 -c:a pcm_s16le "$T/show48k.wav"
ff -i "$T/show.wav" -f f32le "$T/show.f32"
ff -i "$T/show.wav" -f s16le "$T/show.s16"
ff -i "$T/show.wav" -af "asetrate=22050,aresample=44100" "$T/half.wav"  # an octave down, half speed
ff -i "$T/show.wav" -af "asetrate=44541,aresample=44100" "$T/fast1.wav"  # 1% fast
ff -i "$T/ref.wav" -af "atrim=0:8,adelay=700|700,apad=whole_dur=19.9" "$T/cut.wav"
ff -i "$T/ref.wav" -af "atrim=0:19.9,adelay=700|700" "$T/long.wav"  # sound on after the end
ff -i "$T/ref.wav" -af "atrim=0:16.2,adelay=3000|3000,apad=whole_dur=22" "$T/late.wav"
ff -f lavfi -i "anoisesrc=r=44100:a=0.1:c=pink" -t 20 -ac 2 "$T/noise.wav"

# case|file|options|exit status|what the report must say
while IFS='|' read -r name file options want says; do
  # shellcheck disable=SC2086
  "$MATCH" --data "$DATA" --sound-seconds 16 --silence-after 16.4 --silence-seconds 2 $options "$T/$file" >"$T/$name.out" 2>&1
  got=$?
  [ "$got" -eq "$want" ] || fail "$name: exit $got, not $want: $(cat "$T/$name.out")"
  grep -q -- "$says" "$T/$name.out" || fail "$name: the report does not say \"$says\": $(cat "$T/$name.out")"
done <<'CASES'
right|show.wav||0|PASS: the show's sound, 16.000 s from 0.700 s into the recording, then silence
right at 48 kHz|show48k.wav||0|PASS
raw float|show.f32|--raw f32le --rate 44100 --channels 2|0|start: the show's sound begins 0.700 s
raw 16-bit|show.s16|--raw s16le --rate 44100 --channels 2|0|PASS
half pitch|half.wav||1|plays at 0.500 x its speed (pitch -12.0 semitones)
1% fast|fast1.wav||1|FAIL: the sound plays at 1.01
cut at 8 s|cut.wav||1|FAIL: 8 of the sound's 16 seconds are not the show's
cut at 8 s, seconds|cut.wav||1|     8  *-200.0 .* SILENT
sound after the end|long.wav||1|FAIL: sound after the end
too short for the silence|show.wav|--silence-after 19|1|not the 2.000 s of silence asked for
starts late|late.wav||1|FAIL: the sound starts 3.000 s into the recording, later than 2.000 s
other sound|noise.wav||1|FAIL: the show's sound is not in the recording's first 10 s
CASES

# Bad command lines are refused with status 2.
for args in "" "--sound-seconds 16" "--raw s24le --rate 44100 --channels 2 --sound-seconds 16 x" "--rate 44100 --sound-seconds 16 x"; do
  # shellcheck disable=SC2086
  "$MATCH" $args >/dev/null 2>&1
  [ $? -eq 2 ] || fail "'$args' was not refused"
done
echo "PASS"
