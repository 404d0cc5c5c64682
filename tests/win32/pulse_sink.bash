# pulse_sink.bash - a sound device that plays in real time and is heard: a
# PulseAudio server of the test's own with one null sink, "show" (44100 Hz,
# 16-bit stereo, the program's own format, so nothing is resampled), whose
# monitor is recorded. Wine plays into it through its PulseAudio driver.
#
# ALSA's null device, which the unit tests record through a file plug, takes
# samples as fast as they come (a sixteen-second show fills some seventy
# seconds of recording), so it tells nothing of when a sound was played; the
# null sink takes them at the pace of the clock, as a sound card does.
# Sourced by the scripts that listen; needs pulseaudio and its utilities.

PULSE_PID=""
PULSE_RECORDER_PID=""

# pulse_start DIR: the server, running in DIR (its socket, its log), and
# PULSE_SERVER naming it for every client started after.
pulse_start() {
  local dir="$1" n=0
  mkdir -p "$dir"
  printf 'autospawn = no\n' >"$dir/client.conf"
  export PULSE_CLIENTCONFIG="$dir/client.conf" PULSE_SERVER="unix:$dir/native"
  HOME="$dir" XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir/run" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no --log-target=stderr \
    -L "module-null-sink sink_name=show rate=44100 format=s16le channels=2" \
    -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" >"$dir/server.log" 2>&1 &
  PULSE_PID=$!
  until pactl info >/dev/null 2>&1; do
    kill -0 "$PULSE_PID" 2>/dev/null || { cat "$dir/server.log" >&2; return 1; }
    sleep 0.1
    n=$((n + 1))
    [ $n -gt 300 ] && { cat "$dir/server.log" >&2; return 1; }
  done
  return 0
}

# pulse_record FILE: records what the sink plays, as raw 16-bit stereo at
# 44100 Hz, from now until pulse_stop_recording; returns once the recording
# runs (its file grows).
pulse_record() {
  local n=0
  parec -d show.monitor --rate=44100 --format=s16le --channels=2 --latency-msec=20 >"$1" 2>"$1.log" &
  PULSE_RECORDER_PID=$!
  until [ -s "$1" ]; do
    kill -0 "$PULSE_RECORDER_PID" 2>/dev/null || { cat "$1.log" >&2; return 1; }
    sleep 0.05
    n=$((n + 1))
    [ $n -gt 600 ] && return 1
  done
  return 0
}

pulse_stop_recording() {
  [ -n "$PULSE_RECORDER_PID" ] && kill "$PULSE_RECORDER_PID" 2>/dev/null && wait "$PULSE_RECORDER_PID" 2>/dev/null
  PULSE_RECORDER_PID=""
}

pulse_stop() {
  pulse_stop_recording
  [ -n "$PULSE_PID" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null
  PULSE_PID=""
}

# wine_use_pulse PREFIX: Wine's sound through PulseAudio in that prefix.
wine_use_pulse() {
  grep -q '^"Audio"="alsa"' "$1/user.reg" || return 1
  sed -i 's/^"Audio"="alsa"/"Audio"="pulse"/' "$1/user.reg"
}
