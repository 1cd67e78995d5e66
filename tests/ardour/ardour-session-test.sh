#!/usr/bin/env bash
# The plug-in in Ardour 7, driven headless: ardour7-lua on the "None (Dummy)" backend creates a
# session with one stereo track, the test puts a stereo region on it (Ardour 7.3's Lua cannot
# import audio without its GUI), inserts the plug-in, sets its parameters through Ardour's
# controls, saves, reopens in fresh processes at two block sizes and exports. Checked:
#   - Ardour's controls show the plug-in's values after insertion, after setting and after reopening;
#   - the same session without the plug-in exports the input exactly (the pipeline itself);
#   - each export equals corvane-render at the same settings, at lag 0 after Ardour's latency
#     compensation, within 1e-4 relative RMS, at every block size;
#   - Mix automated during playback switches from dry to wet where the automation says;
#   - Ardour's bypass switches the plug-in's own Bypass (its designated bypass control), and
#     (ardour.bypass_in_time_<format>, on this test's out/bypassed.wav) passes the input through,
#     in time;
#   - Ardour's preset API (what its preset menu calls) loads every factory preset within a time bound
#     and its controls show the preset's values; the one chosen last sets the plug-in as its own
#     preset bar does (after saving and reopening, its export equals corvane-render with that
#     preset). The LV2's factory presets are the bundle's; the VST3's are the build's .vstpreset
#     files, which Ardour finds in the scratch home's VST3 preset folder (the system folders it also
#     reads, /usr/share/vst3/presets among them, are outside the test's reach).
#   - VST3: Ardour saves the settings as a user .vstpreset and loads it over the factory preset,
#     within the time bound (export equal to corvane-render at those settings). A preset load that
#     never returns (Ardour 7.3 waits for ever when a plug-in asks it to restart inside the load)
#     fails the test: it is the plug-in's fault, never absorbed as Ardour's crash.
# Ardour sees only the modules of this build and a scratch home, configuration and cache: never
# the user's plug-ins, settings or presets.
#
# Usage: ardour-session-test.sh <vst3|lv2> <Corvane.vst3> <Corvane.lv2> <corvane-render>
#          <corvane-ardour-signal> <LV2 schema folder> <factory preset folder> <work folder>
#          <.vstpreset folder>
set -uo pipefail
format=$1
vst3_bundle=$(cd "$2" && pwd)
lv2_bundle=$(cd "$3" && pwd)
render=$4
signal=$5
schemas=$6
factory=$7
work=$8
vst3_presets=$9
here=$(cd "$(dirname "$0")" && pwd)
rate=48000
blocks=(256 1024)
tail_seconds=2
preset_name="Vocal Plate"
tolerance=1e-4

rm -rf "$work"
mkdir -p "$work/home/.config/ardour7/export" "$work/home/.cache" "$work/home/.local/share" "$work/lv2" \
  "$work/vst3" "$work/out"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_DATA_DIRS="$work/home/.local/share" LV2_PATH="$work/lv2"
export VST3_PATH="$work/vst3"
unset DISPLAY
failures=0
fail() {
  echo "FAIL: $format: $*"
  failures=$((failures + 1))
}

# Only this build's module of the format under test. LV2 hosts also need the LV2 core
# bundles (they define the plug-in classes); other bundles beside them are never linked.
if [ "$format" = lv2 ]; then
  ln -s "$lv2_bundle" "$work/lv2/Corvane.lv2"
  for name in atom buf-size core data-access instance-access log midi options parameters patch port-groups \
              port-props presets resize-port schemas state time ui units urid worker; do
    [ -d "$schemas/$name.lv2" ] && ln -s "$schemas/$name.lv2" "$work/lv2/$name.lv2"
  done
else
  ln -s "$vst3_bundle" "$work/vst3/Corvane.vst3"
  # Ardour's VST3 preset folders are <vendor>/<plug-in name> below each preset root; the first, in
  # the home, is also where it saves the user's presets.
  mkdir -p "$HOME/.vst3/presets/Quenmark/Corvane"
  cp "$vst3_presets"/*.vstpreset "$HOME/.vst3/presets/Quenmark/Corvane/" || fail "no .vstpreset files in $vst3_presets"
  # The headless tools only read Ardour's VST3 cache; its own scanner writes it. Ardour takes the
  # cache as valid only when it is newer than the module by its modification time in whole seconds
  # (vst3_valid_cache_file), so a module built in the same second is scanned a second later.
  newest=$(find -L "$vst3_bundle" -printf '%Ts\n' | sort -n | tail -n 1)
  while [ "$(date +%s)" -le "$newest" ]; do sleep 0.2; done
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -q "$work/vst3/Corvane.vst3" ||
    fail "Ardour's VST3 scanner does not accept the module"
fi
cat >"$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$work/vst3"/>
    <Option name="plugin-path-lxvst" value="$work/vst3"/>
  </Config>
</Ardour>
EOF
# A float WAV at the session's rate with nothing added: the format the exports are compared in.
cat >"$XDG_CONFIG_HOME/ardour7/export/corvane-float.format" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Corvane float" id="5e0d1c9b-2a47-4f8e-9b36-7c1d0a4e8f52" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start>
        <Trim enabled="false"/>
        <Add enabled="false">
          <Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/>
        </Add>
      </Start>
      <End>
        <Trim enabled="false"/>
        <Add enabled="false">
          <Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/>
        </Add>
      </End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
EOF
cat >"$XDG_CONFIG_HOME/ardour7/export/corvane-float.preset" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="a6c8b1f2-93d4-4e57-8c1a-2f0e5b7d9c31" name="Corvane float">
  <ExportFormat id="5e0d1c9b-2a47-4f8e-9b36-7c1d0a4e8f52"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
EOF

# Ardour 7.3's headless export corrupts Ardour's own heap now and then, also with no plug-in in the
# session (docs/testing.md): about a third of the processes that export twice
# and close die of it, in the export or when the session closes. So each step runs in a process of
# its own and exports at most once, and its product decides, not the way the process ended:
#   - a step is complete when its product is: the export file has all its frames, or the session
#     was saved ("SAVED");
#   - a process that died (a signal) or hung (the time bound) after completing its product is not
#     run again; one that died before is run again from the session as it was, up to
#     $attempts_per_step attempts. At a crash rate of 1/3, all nine crash with probability
#     (1/3)^9 = 5e-5 per step;
#   - a check that failed ("FAIL") is never rerun, and a process that ended by itself without its
#     product fails the step: only a signal or the time bound count as Ardour's crash;
#   - a process that ended, however, inside a preset load (session.lua's marker out/loading-preset
#     still there) fails the step: the load is the plug-in's part, never rerun;
#   - every attempt is logged in <work>/<step>-<block>-<attempt>.log and one line per attempt in
#     <work>/attempts.log; <work>/crashes counts the crashes absorbed.
# Exports are checked (compare) by the caller, never rerun.
attempts_per_step=9
step_seconds=300
# A step that loads presets loads and saves a session and loads about 25 presets, in seconds.
preset_step_seconds=120
: >"$work/attempts.log"
echo 0 >"$work/crashes"

# ardour <step> <block> [export name]: runs one step until its product is complete, each attempt
# within $step_bound seconds (default $step_seconds).
ardour() {
  local step=$1 block=$2 export_name=${3:-} attempt log status product crashed bound=${step_bound:-$step_seconds}
  rm -rf "$work/session-before"
  [ -d "$work/session" ] && cp -a "$work/session" "$work/session-before"
  for ((attempt = 1; attempt <= attempts_per_step; attempt++)); do
    log="$work/$step-$block-$attempt.log"
    # A process that died may have written part of its step: every attempt starts from the
    # session as it was before the step, without the step's export.
    if [ "$attempt" -gt 1 ]; then
      rm -rf "$work/session"
      [ -d "$work/session-before" ] && cp -a "$work/session-before" "$work/session"
    fi
    [ -n "$export_name" ] && rm -f "$work/out/$export_name.wav"
    rm -f "$work/out/loading-preset"
    timeout -k 10 "$bound" ardour7-lua "$here/session.lua" "$step" "$work/session" corvane "$format" \
      "$rate" "$block" "$work/out" "$factory/$preset_name.preset" >"$log" 2>&1
    status=$?
    if [ -n "$export_name" ]; then
      "$signal" frames "$work/out/$export_name.wav" "$CORVANE_EXPORT_LENGTH" >/dev/null 2>&1 && product=yes ||
        product=no
    else
      grep -q "^SAVED" "$log" && product=yes || product=no
    fi
    echo "$format $step block $block attempt $attempt: status $status, product $product" >>"$work/attempts.log"
    if [ -f "$work/out/loading-preset" ]; then
      fail "step $step at block $block: Ardour's load_preset of \"$(cat "$work/out/loading-preset")\" never" \
        "returned (process ended with status $status after at most $bound s); log $log"
      tail -n 20 "$log"
      return 1
    fi
    if grep -q "^FAIL" "$log"; then
      grep "^FAIL" "$log"
      failures=$((failures + $(grep -c "^FAIL" "$log")))
      return 1
    fi
    crashed=no
    [ "$status" -eq 124 ] || [ "$status" -gt 128 ] && crashed=yes
    if [ "$crashed" = yes ]; then
      echo "$((  $(cat "$work/crashes") + 1 ))" >"$work/crashes"
      echo "Ardour died in step $step (status $status, attempt $attempt, product $product; log $log):" \
        "$(grep -m 1 -E "invalid pointer|corrupted|double free|free\(\)|malloc\(\)|Segmentation" "$log")"
    fi
    if [ "$product" = yes ]; then
      [ "$status" -eq 0 ] || [ "$crashed" = yes ] || fail "step $step at block $block ended with status $status"
      return 0
    fi
    if [ "$crashed" = no ]; then
      fail "step $step at block $block ended (status $status) without its product; log:"
      tail -n 20 "$log"
      return 1
    fi
  done
  fail "step $step at block $block: Ardour died in all $attempts_per_step attempts; last log:"
  tail -n 20 "$log"
  return 1
}

compare() {
  local what=$1 actual=$2 actual_from=$3 expected=$4 expected_from=$5 length=$6 limit=$7
  local result
  result=$("$signal" compare "$actual" "$actual_from" "$expected" "$expected_from" "$length" "$limit")
  local status=$?
  echo "$what: $result"
  [ "$status" -eq 0 ] || fail "$what differs"
}

start=$SECONDS
length=$("$signal" make "$work/signal" "$rate") || { fail "cannot write the test signal"; exit 1; }
region_start=$((3 * rate))
tail_samples=$((tail_seconds * rate))
export CORVANE_EXPORT_LENGTH=$((region_start + length + tail_samples))
settings=(--plate 0 --time 1 --mix 0.4 --width 1.5 --pre-delay 25 --lowpass 9000 --highpass 120
          --input-gain -3 --output-gain 2 --drive 5 --modulate off --tail "$tail_seconds" --no-progress)
"$render" "${settings[@]}" "$work/signal/stereo.wav" "$work/render.wav" >/dev/null || fail "corvane-render failed"

ardour create "${blocks[0]}" || exit 1
audio=$(find "$work/session/interchange" -mindepth 2 -maxdepth 2 -name audiofiles -type d | head -n 1)
[ -n "$audio" ] || { fail "the new session has no audio file folder"; exit 1; }
cp "$work/signal/left.wav" "$work/signal/right.wav" "$audio/"
"$signal" add-region "$work/session/corvane.ardour" "$region_start" "$CORVANE_EXPORT_LENGTH" "$audio/left.wav" \
  "$audio/right.wav" || fail "cannot put the region into the session"

ardour no-plugin "${blocks[0]}" no-plugin &&
  compare "no plug-in" "$work/out/no-plugin.wav" "$region_start" "$work/signal/stereo.wav" 0 "$length" 1e-6
ardour insert "${blocks[0]}" || exit 1
for block in "${blocks[@]}"; do
  ardour verify "$block" "plugin-$block" &&
    compare "block $block" "$work/out/plugin-$block.wav" "$region_start" "$work/render.wav" 0 \
      $((length + tail_samples)) "$tolerance"
done

# Mix automation: dry (Mix 0) before the switch point, wet (Mix 1) from a moment after it, when
# the mix has glided to its new value.
if ardour automation "${blocks[0]}" mix-automation; then
  switch=$((rate * 3 / 4))
  settle=$((rate / 10))
  "$render" "${settings[@]}" --mix 0 "$work/signal/stereo.wav" "$work/render-mix0.wav" >/dev/null
  "$render" "${settings[@]}" --mix 1 "$work/signal/stereo.wav" "$work/render-mix1.wav" >/dev/null
  # The automation ramps from 0 to 1 over the 0.1 s before the switch point.
  compare "Mix automation, before the switch" "$work/out/mix-automation.wav" "$region_start" \
    "$work/render-mix0.wav" 0 $((switch - rate / 10 - rate / 100)) "$tolerance"
  compare "Mix automation, after the switch" "$work/out/mix-automation.wav" $((region_start + switch + settle)) \
    "$work/render-mix1.wav" $((switch + settle)) $((length + tail_samples - switch - settle)) "$tolerance"
fi
# The bypassed export, out/bypassed.wav, is checked by the test ardour.bypass_in_time_<format>.
ardour bypassed "${blocks[0]}" bypassed
if step_bound=$preset_step_seconds ardour choose-preset "${blocks[0]}" && ardour preset "${blocks[0]}" preset; then
  "$render" --preset "$factory/$preset_name.preset" --modulate off --tail "$tail_seconds" --no-progress \
    "$work/signal/stereo.wav" "$work/render-preset.wav" >/dev/null
  compare "preset $preset_name from Ardour's preset API" "$work/out/preset.wav" "$region_start" \
    "$work/render-preset.wav" 0 $((length + tail_samples)) "$tolerance"
  if [ "$format" = vst3 ] && step_bound=$preset_step_seconds ardour choose-user-preset "${blocks[0]}" &&
    ardour user-preset "${blocks[0]}" user-preset; then
    compare "user preset saved and loaded by Ardour" "$work/out/user-preset.wav" "$region_start" \
      "$work/render.wav" 0 $((length + tail_samples)) "$tolerance"
  fi
fi

echo "Ardour session test ($format): $((SECONDS - start)) s, $failures failure(s), $(cat "$work/crashes")" \
  "Ardour crash(es) absorbed"
cat "$work/attempts.log"
[ "$failures" -eq 0 ]
