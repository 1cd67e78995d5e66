#!/usr/bin/env bash
# The main job: set up a fresh Debian machine with what building and running Corvane needs (not
# the test tools: tools/test.sh installs those), build only the installed products (VST3, LV2,
# standalone app, corvane-render, with the generators they are made by), install them for the
# current user (~/.vst3, ~/.lv2, ~/.local/bin, ~/.local/share) and render a demo through the reverb.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}
start=$SECONDS

"$top/tools/dependencies.sh"
(cd "$top" && cmake --preset user -B "$build" -DCMAKE_INSTALL_PREFIX="$HOME/.local")
# What cmake/Install.cmake installs, and nothing else (the manual page needs help2man, which
# tools/dependencies.sh installs).
targets=(corvane_plugin_VST3 corvane_plugin_LV2 corvane_plugin_Standalone corvane-render corvane_vst3_presets
         corvane_app_icons corvane_man_page)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
cmake --install "$build"

# A short dry phrase (plucked notes and a click), then the same through the plate.
demo=$top/out
mkdir -p "$demo"
notes=()
for note in C4 E4 G4 C5; do
  sox -q -n -r 48000 -b 24 -c 2 "$demo/note-$note.wav" synth 0.35 pluck "$note" gain -12
  notes+=("$demo/note-$note.wav")
done
sox -q -n -r 48000 -b 24 -c 2 "$demo/click.wav" synth 0.01 whitenoise gain -9 pad 0 0.5
sox -q "${notes[@]}" "$demo/click.wav" "$demo/demo-dry.wav"
rm -f "${notes[@]}" "$demo/click.wav"
"$build/tools/render/corvane-render_artefacts/Release/corvane-render" \
  --plate 2 --time 3 --mix 0.35 --pre-delay 20 --tail 4 "$demo/demo-dry.wav" "$demo/demo-corvane.wav"

echo
echo "Installed: $HOME/.vst3/Corvane.vst3, $HOME/.lv2/Corvane.lv2, $HOME/.local/bin/corvane (with its menu entry)"
echo "           and $HOME/.local/bin/corvane-render (man corvane-render)"
echo "Demo: $demo/demo-dry.wav -> $demo/demo-corvane.wav"
echo "tools/install.sh took $((SECONDS - start)) s"
