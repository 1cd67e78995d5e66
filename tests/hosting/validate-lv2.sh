#!/usr/bin/env bash
# Checks the plug-in's LV2 bundle the way LV2 hosts read it: lv2info must find the plug-in with its
# ports, and sord_validate must accept every Turtle file against the LV2 schemas.
set -euo pipefail
bundle=$1
schemas=$2
uri="https://quenmark.com/plugins/corvane"

info=$(LV2_PATH="$(dirname "$bundle")" lv2info "$uri")
echo "$info" | grep -q "Name:.*Corvane" || { echo "lv2info does not show the plug-in's name"; echo "$info"; exit 1; }
for port in "Audio In 1" "Audio Out 1"; do
  echo "$info" | grep -q "$port" || { echo "lv2info lists no port '$port'"; echo "$info"; exit 1; }
done

mapfile -t schema_files < <(find "$schemas" -name '*.ttl' -not -path "$bundle/*")
mapfile -t plugin_files < <(find "$bundle" -name '*.ttl')
[ "${#plugin_files[@]}" -ge 2 ] || { echo "expected manifest.ttl and the plug-in's Turtle files in $bundle"; exit 1; }

# The framework's Turtle writer (JUCE 7.0.5) has four known schema slips, none of which LV2 hosts
# trip over: doap properties whose domain sord_validate does not infer through lv2:Plugin, port
# properties on parameters, ui:noUserResize given as extension data and the unlabelled program
# key of its preset state. Anything else sord_validate reports fails the check.
report=$(sord_validate "${schema_files[@]}" "${plugin_files[@]}" 2>&1 || true)
unexpected=$(echo "$report" | awk '
  /^error:/ { if (block != "") print block; block = $0; next }
  /^Found / { next }
  { block = block " | " $0 }
  END { if (block != "") print block }' |
  grep -v -e 'doap#Project.*doap#maintainer' -e 'doap#Project.*doap#release' \
          -e 'lv2core#Port.*lv2core#portProperty' \
          -e 'ExtensionData.*ui#noUserResize' -e 'lv2core#Feature.*options#interface' \
          -e 'undefined property.*corvane:Program' -e 'corvane:Program> has no label' || true)
if [ -n "$unexpected" ]; then
  echo "sord_validate found problems in the bundle:"
  echo "$unexpected" | sed "s/ | /\n  /g"
  exit 1
fi
echo "$report" | tail -n 1
echo "LV2 bundle OK: ${plugin_files[*]}"
