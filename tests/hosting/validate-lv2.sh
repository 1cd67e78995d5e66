#!/usr/bin/env bash
# Checks the plug-in's LV2 bundle the way LV2 hosts read it: lv2info must find the plug-in with its
# ports, its class (a reverb) and exactly the factory presets, and sord_validate must accept every
# Turtle file of the bundle against the LV2 core schemas only. Other bundles installed
# beside the schemas (other plug-ins) are never read: their Turtle is theirs to get right and
# must not decide this check.
# Also: the plug-in's version (lv2:minorVersion and lv2:microVersion, LV2 has no major version)
# is the project's; "Bypass" is the port hosts switch for their bypass (lv2:enabled), with no
# second bypass port beside it; "Time" and "Plate" are integer ports whose every value is a
# labelled scale point (hosts offer a list of names); and the UI declares exactly the features and
# extension data it has (ui.ttl; the UI is resizable, so no ui:noUserResize anywhere).
# Usage: validate-lv2.sh <Corvane.lv2> <folder of the LV2 schema bundles> <factory preset folder>
#          <project version x.y.z>
set -euo pipefail
bundle=$1
schemas=$2
factory=$3
version=$4
uri="https://quenmark.com/plugins/corvane"

# The LV2 core bundles (lv2-dev installs them beside any plug-ins in the same folder).
core_bundles=(atom buf-size core data-access dynmanifest event instance-access log midi morph options
              parameters patch port-groups port-props presets resize-port schemas state time ui units
              uri-map urid worker)
for required in core atom schemas state presets; do
  [ -f "$schemas/$required.lv2/manifest.ttl" ] || { echo "the LV2 schema bundle $required.lv2 is missing in $schemas"; exit 1; }
done

# What lv2info may see: the bundle and the LV2 core bundles (which define the plug-in classes).
view=$(mktemp -d)
trap 'rm -rf "$view"' EXIT
ln -s "$(cd "$bundle" && pwd)" "$view/Corvane.lv2"
schema_files=()
for name in "${core_bundles[@]}"; do
  [ -d "$schemas/$name.lv2" ] || continue
  ln -s "$schemas/$name.lv2" "$view/$name.lv2"
  mapfile -t -O "${#schema_files[@]}" schema_files < <(find "$schemas/$name.lv2" -name '*.ttl')
done

info=$(LV2_PATH="$view" lv2info "$uri")
echo "$info" | grep -q "Name:.*Corvane" || { echo "lv2info does not show the plug-in's name"; echo "$info"; exit 1; }
echo "$info" | grep -q "Class:  *Reverb Plugin" || { echo "lv2info does not show the reverb class"; echo "$info"; exit 1; }
for port in "Audio In 1" "Audio Out 1"; do
  echo "$info" | grep -q "$port" || { echo "lv2info lists no port '$port'"; echo "$info"; exit 1; }
done

# The version, as hosts read it from the triples.
triples=$(sordi -i turtle -o ntriples "$bundle/dsp.ttl" "file://$bundle/dsp.ttl")
lv2core="http://lv2plug.in/ns/lv2core#"
integer_of() {
  echo "$triples" | grep -F "<$uri> <$lv2core$1> " | sed -n 's/.* "\([0-9]*\)".*/\1/p'
}
IFS=. read -r _ minor micro <<<"$version"
[ "$(integer_of minorVersion)" = "$minor" ] && [ "$(integer_of microVersion)" = "$micro" ] || {
  echo "the plug-in's LV2 version is minor '$(integer_of minorVersion)' micro '$(integer_of microVersion)'," \
    "not those of $version"
  exit 1
}
# The host's bypass port, and no other port for "Bypass".
echo "$info" | grep -A3 "Symbol: *enabled" | grep -q "Designation: *${lv2core}enabled" ||
  { echo "no port designated lv2:enabled"; echo "$info"; exit 1; }
if echo "$info" | grep -q -E "Symbol: *Bypass|Name: *Bypass"; then
  echo "a second bypass port beside the lv2:enabled one"
  exit 1
fi

# The stepped ports: each value of the range a scale point, with the text hosts show for it.
scale_points_of() {
  echo "$info" | awk -v symbol="$1" '
    /^\tPort [0-9]+:/ { if (found) exit; block = ""; next }
    /^\t\tSymbol: / { if ($2 == symbol) found = 1; next }
    /^\t\t\t[0-9]+ = / { block = block $0 "\n" }
    END { if (found) printf "%s", block }' | sed 's/^\t*//' | sort -n
}
expect_scale_points() {
  local symbol=$1; shift
  local expected="" index=0
  for label in "$@"; do expected+="$index = \"$label\""$'\n'; index=$((index + 1)); done
  local listed
  listed=$(scale_points_of "$symbol")
  if [ "$listed" != "${expected%$'\n'}" ]; then
    echo "the port $symbol does not list its settings as scale points:"
    diff <(echo "${expected%$'\n'}") <(echo "$listed") || true
    exit 1
  fi
  echo "$info" | sed -n "/Symbol: *$symbol\$/,/^\$/p" | grep -q "lv2core#integer" ||
    { echo "the port $symbol is not an integer port"; exit 1; }
}
expect_scale_points Time "1 sec" "2 sec" "2.5 sec" "3 sec" "4 sec" "6 sec" "8 sec"
expect_scale_points Plate Black Drum EMT "Open Large" "Stretched - Black"

# The UI's declaration, as hosts read it from the triples: what the UI requires and accepts, the
# extension data its descriptor returns, the one option it reads (tests/hosting/Lv2UiTest.cpp
# checks the descriptor against these same triples).
ui_triples=$(sordi -i turtle -o ntriples "$bundle/ui.ttl" "file://$bundle/ui.ttl")
objects_of() {
  echo "$ui_triples" | grep -F "<$uri:UI> <$1> " | sed 's/^[^ ]* [^ ]* <\([^>]*\)> \.$/\1/' | sort | tr '\n' ' '
}
lv2ui="http://lv2plug.in/ns/extensions/ui#"
lv2opts="http://lv2plug.in/ns/ext/options#"
expect_objects() {
  local predicate=$1; shift
  local expected
  expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  [ "$(objects_of "$predicate")" = "$expected" ] ||
    { echo "ui.ttl: the UI's $predicate is '$(objects_of "$predicate")', not '$expected'"; exit 1; }
}
expect_objects "${lv2core}extensionData" "${lv2ui}idleInterface" "${lv2ui}resize" "${lv2opts}interface"
expect_objects "${lv2core}requiredFeature" "${lv2ui}idleInterface" "http://lv2plug.in/ns/ext/urid#map" \
  "${lv2ui}parent" "http://lv2plug.in/ns/ext/instance-access"
expect_objects "${lv2core}optionalFeature" "${lv2ui}resize" "${lv2opts}options"
expect_objects "${lv2opts}supportedOption" "${lv2ui}scaleFactor"
if grep -l "noUserResize" "$bundle"/*.ttl; then
  echo "the bundle says the resizable UI cannot be resized (ui:noUserResize)"
  exit 1
fi

# The host's preset list: every factory preset by its name, nothing else, no empty name.
listed=$(echo "$info" | awk '/^\tPresets:/ { on = 1; sub(/^\tPresets: ?/, ""); if ($0 != "") print; next }
                             on && /^\t         / { print substr($0, 11); next } { on = 0 }' | sort)
expected=$(find "$factory" -maxdepth 1 -name '*.preset' -printf '%f\n' | sed 's/\.preset$//' | sort)
if [ "$listed" != "$expected" ]; then
  echo "lv2info's presets differ from the factory presets:"
  diff <(echo "$expected") <(echo "$listed") || true
  exit 1
fi
mapfile -t plugin_files < <(find "$bundle" -name '*.ttl')
[ "${#plugin_files[@]}" -ge 2 ] || { echo "expected manifest.ttl and the plug-in's Turtle files in $bundle"; exit 1; }

# The framework's Turtle writer (JUCE 7.0.5) has two known schema slips in dsp.ttl, none of which
# LV2 hosts trip over: doap properties whose domain sord_validate does not infer through
# lv2:Plugin, and port properties on parameters. Anything else sord_validate reports fails the check.
report=$(sord_validate "${schema_files[@]}" "${plugin_files[@]}" 2>&1 || true)
unexpected=$(echo "$report" | awk '
  /^error:/ { if (block != "") print block; block = $0; next }
  /^Found / { next }
  { block = block " | " $0 }
  END { if (block != "") print block }' |
  grep -v -e 'doap#Project.*doap#maintainer' -e 'doap#Project.*doap#release' \
          -e 'lv2core#Port.*lv2core#portProperty' || true)
if [ -n "$unexpected" ]; then
  echo "sord_validate found problems in the bundle:"
  echo "$unexpected" | sed "s/ | /\n  /g"
  exit 1
fi
echo "$report" | tail -n 1
echo "LV2 bundle OK: ${plugin_files[*]}"
