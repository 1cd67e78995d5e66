#!/usr/bin/env bash
# The standalone app with no audio device to open: no JACK server under its settings' device type
# (a server name nobody runs) and no ALSA device (an empty ALSA configuration), on a virtual
# display. Its window must say that no audio device could be opened and where to choose one; the
# text is read from a screenshot of the window (tesseract).
# Usage: standalone-no-device-test.sh <Corvane app> <scratch folder>
set -uo pipefail
app=$1 scratch=$2

if [ -z "${CORVANE_STANDALONE_TEST_DISPLAY:-}" ]; then
  exec env CORVANE_STANDALONE_TEST_DISPLAY=1 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

rm -rf "$scratch" && mkdir -p "$scratch/home" || exit 1
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$scratch/app.log" ] && { echo "--- app.log"; tail -n 20 "$scratch/app.log"; }
  exit 1
}

export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" XDG_DATA_HOME="$scratch/home/data"
export XDG_CACHE_HOME="$scratch/home/cache"
export JACK_DEFAULT_SERVER="corvane-nobody-$$" JACK_NO_START_SERVER=1
: >"$scratch/empty-alsa.conf"
export ALSA_CONFIG_PATH="$scratch/empty-alsa.conf"
settings="$XDG_CONFIG_HOME/Quenmark/Corvane/Corvane Standalone.settings"
mkdir -p "$(dirname "$settings")"
cat >"$settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup"><DEVICESETUP deviceType="JACK"/></VALUE>
</PROPERTIES>
SETTINGS

"$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
window=
for _ in $(seq 150); do
  window=$(xdotool search --name "^Corvane$" 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "the app opened no window"

# Read the window until the notice shows (the app settles its devices right after it starts).
for attempt in $(seq 10); do
  sleep 1
  import -window "$window" "$scratch/window.png" 2>/dev/null || continue
  # The bar's text is small: read it at twice the size.
  convert "$scratch/window.png" -resize 200% "$scratch/window-large.png"
  tesseract "$scratch/window-large.png" "$scratch/window" >/dev/null 2>&1
  text=$(tr '\n' ' ' <"$scratch/window.txt" 2>/dev/null)
  if echo "$text" | grep -qi "no audio device could be opened" && echo "$text" | grep -qi "audio/midi settings"; then
    echo "the window says: $(echo "$text" | grep -oi "no audio device could be opened[^.]*\.[^.]*\.")"
    echo "PASS: the standalone app says that no audio device could be opened"
    exit 0
  fi
done
echo "read from the window: $text"
fail "the window does not say that no audio device could be opened"
