#!/usr/bin/env bash
# The standalone app playing through JACK: a JACK server with the dummy driver (a unique server
# name), the app started with its settings file set to the JACK device type and to the test's own
# client (corvane-jack-probe) as input and output, which the app then connects itself to. The
# probe sends an impulse and records the app's output; the recording must hold the dry impulse at
# the plug-in's latency and the reverb's tail as corvane-render makes it from the same impulse.
# Usage: standalone-jack-test.sh <Corvane app> <corvane-jack-probe> <corvane-render> <scratch folder>
set -uo pipefail
app=$1 probe=$2 render=$3 scratch=$4
rate=48000 period=256 seconds=5
probe_name=corvane-probe

if [ -z "${CORVANE_STANDALONE_TEST_DISPLAY:-}" ]; then
  exec env CORVANE_STANDALONE_TEST_DISPLAY=1 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

rm -rf "$scratch" && mkdir -p "$scratch/home" || exit 1
pids=() jack_pid=
cleanup() {
  # The JACK clients first, then the server: a server stopped while its clients die can die of a
  # broken pipe before it unregisters, and JACK keeps a machine-wide table of only 8 servers.
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$scratch"/*.log; do [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }; done
  exit 1
}

# The app's settings are the test's own: a scratch home and configuration folder.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" XDG_DATA_HOME="$scratch/home/data"
export XDG_CACHE_HOME="$scratch/home/cache"
export JACK_DEFAULT_SERVER="corvane-standalone-$$" JACK_NO_AUDIO_RESERVATION=1
settings="$XDG_CONFIG_HOME/Quenmark/Corvane/Corvane Standalone.settings"
mkdir -p "$(dirname "$settings")"
# The framework's standalone keeps its device choice as "audioSetup" (AudioDeviceManager's XML)
# and mutes the input unless "shouldMuteInput" is off. Channels are bit masks: both of two.
cat >"$settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="$probe_name" audioInputDeviceName="$probe_name"
                 audioDeviceRate="$rate" audioDeviceBufferSize="$period" audioDeviceInChans="11"
                 audioDeviceOutChans="11"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
SETTINGS

cd "$scratch" || exit 1
jackd --no-realtime -d dummy -r "$rate" -p "$period" >"$scratch/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.2; done
jack_lsp >/dev/null 2>&1 || fail "JACK did not start"

# The same impulse through corvane-render at the app's defaults.
"$probe" impulse impulse.wav "$rate" 0.1 || fail "cannot write the impulse"
"$render" --no-progress --tail "$seconds" impulse.wav expected.wav >"$scratch/render.log" 2>&1 ||
  fail "corvane-render failed"

# The probe first, so the app finds the client its settings name.
"$probe" record "$probe_name" "$seconds" recording.wav >"$scratch/probe.log" 2>&1 &
probe_pid=$!
pids+=($probe_pid)
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q "^$probe_name:in_2" && break; sleep 0.2; done
jack_lsp 2>/dev/null | grep -q "^$probe_name:in_2" || fail "the probe registered no ports"

"$app" >"$scratch/app.log" 2>&1 &
pids+=($!)
# The app opens the JACK device its settings choose and connects itself to the probe's ports.
connected() { jack_lsp -c 2>/dev/null | grep -A2 "^Corvane:out_$1\$" | grep -q "^ *$probe_name:in_$1\$"; }
for _ in $(seq 150); do connected 1 && connected 2 && break; sleep 0.2; done
echo "JACK connections of the app:"
jack_lsp -c 2>/dev/null | awk '/^Corvane:/ {shown = 1; print "  " $0; next} /^[^ \t]/ {shown = 0} shown {print "  " $0}'
connected 1 && connected 2 || fail "the app did not connect its outputs to $probe_name"
# With a device open the window carries no notice (read as the no-device test reads it; the
# window's own words must be read too, or the reading proves nothing).
window=$(xdotool search --name "^Corvane$" 2>/dev/null | head -n1)
[ -n "$window" ] || fail "the app opened no window"
sleep 1
import -window "$window" "$scratch/window.png" 2>/dev/null || fail "no screenshot of the app's window"
convert "$scratch/window.png" -resize 200% "$scratch/window-large.png"
tesseract "$scratch/window-large.png" "$scratch/window" >/dev/null 2>&1
text=$(tr '\n' ' ' <"$scratch/window.txt" 2>/dev/null)
echo "$text" | grep -qi "preset" || fail "the window's text could not be read (read: $text)"
echo "$text" | grep -qi "no audio device" && fail "the window says no audio device is open while JACK plays"
echo "the window shows no notice while the JACK device is open"
wait "$probe_pid" || fail "the probe recorded nothing from the app"
cat "$scratch/probe.log"
"$probe" compare recording.wav expected.wav "$period" || fail "the app's output through JACK is not the reverb's"
echo "PASS: the standalone app plays through JACK"
