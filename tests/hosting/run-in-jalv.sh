#!/usr/bin/env bash
# Runs the plug-in in jalv, a real LV2 host, under a JACK server with the dummy driver (no sound
# card needed) for a few seconds, with its ports connected to the dummy system ports. Fails if
# jalv cannot instantiate the plug-in or exits early.
set -uo pipefail
bundle=$1
uri="https://quenmark.com/plugins/corvane"
seconds=${2:-4}

work=$(mktemp -d)
server="corvane-test-$$"
cleanup() {
  # The JACK clients first, then the server: a server stopped while its clients die can die of a
  # broken pipe before it unregisters, and JACK keeps a machine-wide table of only 8 servers.
  [ -n "${jalv_pid:-}" ] && kill "$jalv_pid" 2>/dev/null && wait "$jalv_pid" 2>/dev/null
  [ -n "${jack_pid:-}" ] && kill "$jack_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1 HOME="$work"
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 50); do
  jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done
jack_lsp >/dev/null 2>&1 || { echo "JACK did not start"; cat "$work/jackd.log"; exit 1; }

# jalv reads commands from stdin and quits at its end, so keep it open while the test runs.
sleep $((seconds + 30)) | LV2_PATH="$(dirname "$bundle")" jalv -x -n corvane "$uri" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
for _ in $(seq 50); do
  jack_lsp 2>/dev/null | grep -q "^corvane:" && break
  sleep 0.1
done
ports=$(jack_lsp 2>/dev/null | grep "^corvane:" || true)
[ -n "$ports" ] || { echo "jalv registered no ports"; cat "$work/jalv.log"; exit 1; }
echo "$ports"

# Feed the plug-in from the dummy capture ports and send it to the dummy playback ports.
jack_connect system:capture_1 "$(echo "$ports" | grep -i 'in' | head -n1)" 2>/dev/null || true
jack_connect "$(echo "$ports" | grep -i 'out' | head -n1)" system:playback_1 2>/dev/null || true

sleep "$seconds"
if ! kill -0 "$jalv_pid" 2>/dev/null; then
  echo "jalv exited while running the plug-in"
  cat "$work/jalv.log"
  exit 1
fi
echo "jalv ran the plug-in for $seconds s"
