#!/usr/bin/env bash
# Checks the plug-in's LV2 bundle the way LV2 hosts read it: lv2info must find the plug-in with its
# ports, and sord_validate must accept every Turtle file against the LV2 schemas.
set -euo pipefail
bundle=$1
schemas=$2
uri="https://quenmark.com/plugins/corvane"

info=$(LV2_PATH="$(dirname "$bundle")" lv2info "$uri")
echo "$info" | grep -q "Name:.*Corvane" || { echo "lv2info does not show the plug-in's name"; echo "$info"; exit 1; }
echo "$info" | grep -q "Class:.*Reverb" || { echo "lv2info does not show the reverb class"; echo "$info"; exit 1; }
for port in "Audio In 1" "Audio Out 1"; do
  echo "$info" | grep -q "$port" || { echo "lv2info lists no port '$port'"; echo "$info"; exit 1; }
done

mapfile -t schema_files < <(find "$schemas" -name '*.ttl' -not -path "$bundle/*")
mapfile -t plugin_files < <(find "$bundle" -name '*.ttl')
[ "${#plugin_files[@]}" -ge 2 ] || { echo "expected manifest.ttl and the plug-in's Turtle files in $bundle"; exit 1; }

sord_validate "${schema_files[@]}" "${plugin_files[@]}"
echo "LV2 bundle OK: ${plugin_files[*]}"
