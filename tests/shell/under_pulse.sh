#!/bin/sh
# under_pulse.sh COMMAND [ARG...]
# Runs COMMAND beside a PulseAudio daemon of its own that plays into a null
# sink, so a test can record what was played from the sink's monitor. The
# daemon lives in a private runtime directory (its own socket, no session,
# root or not), so parallel runs and a desktop's sound server never meet,
# and it is ended whatever way COMMAND ends.
# COMMAND sees:
#   PULSE_SERVER         the daemon's socket (Qt and parec find it there)
#   SENSAVO_PULSE_SINK   the null sink's name; record "$SENSAVO_PULSE_SINK.monitor"
#   SENSAVO_PULSE_DIR    the private directory, for files of the test's own
#   SENSAVO_PULSE_PID    the daemon's process id
#   HOME                 that directory too: an .asoundrc there may send
#                        ALSA's default device to the daemon
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/sensavo-pulse.XXXXXX") || exit 1
chmod 700 "$dir"
mkdir -p "$dir/runtime" "$dir/home"
chmod 700 "$dir/runtime"
sink=sensavo_test
pid=""

stop_daemon() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 50 ]; do
      tries=$((tries + 1))
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    pid=""
  fi
  rm -rf "$dir"
}
trap 'stop_daemon' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# In the foreground of a child of ours, so its pid is known and no
# session or autospawn is involved; anonymous access needs no cookie.
HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home" \
  pulseaudio --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
    --disallow-module-loading --log-target=stderr --log-level=error -n \
    --load="module-null-sink sink_name=$sink rate=44100" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/runtime/native" \
    >/dev/null 2>"$dir/daemon.log" &
pid=$!
# Killed outright (a test's time running out), this script runs no trap:
# a watcher ends the daemon once the script is gone.
wrapper=$$
(
  while kill -0 "$wrapper" 2>/dev/null; do sleep 1; done
  kill "$pid" 2>/dev/null
  sleep 1
  kill -9 "$pid" 2>/dev/null
  rm -rf "$dir"
) >/dev/null 2>&1 </dev/null &

tries=0
until PULSE_SERVER="unix:$dir/runtime/native" pactl info >/dev/null 2>&1; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 100 ]; then
    echo "PulseAudio did not start:" >&2
    cat "$dir/daemon.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done

PULSE_SERVER="unix:$dir/runtime/native" SENSAVO_PULSE_SINK=$sink SENSAVO_PULSE_DIR="$dir/home" \
  SENSAVO_PULSE_PID=$pid HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" "$@"
rc=$?
exit $rc
