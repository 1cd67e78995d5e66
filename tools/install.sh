#!/usr/bin/env bash
# The main job: set up a fresh Debian machine, build, install Corvane for the current user
# (~/.vst3, ~/.lv2, ~/.local/bin, presets in ~/.local/share) and render a demo through the reverb.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}

"$top/tools/dependencies.sh"
"$top/tools/build.sh" -DCMAKE_INSTALL_PREFIX="$HOME/.local"
cmake --install "$build"

# A short dry phrase (plucked notes and a click), then the same through the plate.
demo=$top/out
mkdir -p "$demo"
sox -q -n -r 48000 -b 24 -c 2 "$demo/demo-dry.wav" \
  synth 0.25 pluck C4 synth 0.25 pluck E4 : synth 0.25 pluck G4 : synth 0.5 pluck C5 : trim 0 0.6 gain -6 : \
  synth 0.004 whitenoise gain -3 : trim 0 1.5
"$build/tools/render/corvane-render_artefacts/Release/corvane-render" \
  --plate 2 --time 3 --mix 0.35 --pre-delay 20 --tail 4 "$demo/demo-dry.wav" "$demo/demo-corvane.wav"

echo
echo "Installed: $HOME/.vst3/Corvane.vst3, $HOME/.lv2/Corvane.lv2, $HOME/.local/bin/corvane-render"
echo "Demo: $demo/demo-dry.wav -> $demo/demo-corvane.wav"
