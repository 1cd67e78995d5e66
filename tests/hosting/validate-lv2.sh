#!/usr/bin/env bash
# Checks the plug-in's LV2 bundle the way LV2 hosts read it: lv2info must find the plug-in with its
# ports, its class (a reverb) and exactly the factory presets, and sord_validate must accept every
# Turtle file of the bundle against the LV2 core schemas only. Other bundles installed
# beside the schemas (other plug-ins) are never read: their Turtle is theirs to get right and
# must not decide this check.
# Also: the plug-in's version (lv2:minorVersion and lv2:microVersion, LV2 has no major version)
# is the project's, and "Bypass" is the port hosts switch for their bypass (lv2:enabled), with no
# second bypass port beside it.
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

# The framework's Turtle writer (JUCE 7.0.5) has four known schema slips, none of which LV2 hosts
# trip over: doap properties whose domain sord_validate does not infer through lv2:Plugin, port
# properties on parameters, ui:noUserResize given as extension data and the options interface
# given as a feature. Anything else sord_validate reports fails the check.
report=$(sord_validate "${schema_files[@]}" "${plugin_files[@]}" 2>&1 || true)
unexpected=$(echo "$report" | awk '
  /^error:/ { if (block != "") print block; block = $0; next }
  /^Found / { next }
  { block = block " | " $0 }
  END { if (block != "") print block }' |
  grep -v -e 'doap#Project.*doap#maintainer' -e 'doap#Project.*doap#release' \
          -e 'lv2core#Port.*lv2core#portProperty' \
          -e 'ExtensionData.*ui#noUserResize' -e 'lv2core#Feature.*options#interface' || true)
if [ -n "$unexpected" ]; then
  echo "sord_validate found problems in the bundle:"
  echo "$unexpected" | sed "s/ | /\n  /g"
  exit 1
fi
echo "$report" | tail -n 1
echo "LV2 bundle OK: ${plugin_files[*]}"
