#!/usr/bin/env bash
# The plug-in in Debian's Audacity 3.2, driven through its script pipe (mod-script-pipe) under a
# virtual display: Audacity imports a stereo clip, applies Corvane's LV2 to it with a factory
# preset and, on the clip imported again, with a user preset from Audacity's own preset store, and
# exports each result. Checked:
#   - Audacity finds this build's LV2 (it instantiates it) and lists it as the command "Corvane";
#   - each export equals corvane-render at that preset within 1e-4 relative RMS, the Ardour session
#     test's comparison. As in that test the signal starts 3 s into the clip: the plug-in loads its
#     impulse response over the first 106,382 samples after activation (corvane-render runs the
#     same span of silence first), and Audacity activates a new instance for each application.
#
# Audacity sees only this build's bundle and a scratch home and configuration. It always searches
# ~/.lv2, /usr/local/lib/lv2 and /usr/lib/lv2 besides LV2_PATH, and its script pipes have fixed
# names per user (/tmp/audacity_script_pipe.to.<uid> and .from.<uid>): two runs, or a user's own
# Audacity, would share them. So the test runs in namespaces of its own (unshare: user, mount,
# network): a private /tmp, /usr/lib/lv2 showing only LV2's own core bundles, no
# /usr/local/lib/lv2, and its own abstract socket names for the virtual display.
#
# Known limits of Audacity 3.2.4 the test works within (they are Audacity's, not the plug-in's):
#   - it never compensates an LV2 plug-in's latency: LV2Wrapper::ConnectControlPorts connects the
#     latency port to the value it reads (mLatency) and then, in its loop over all control ports,
#     connects the same port again to its output slot, so the value it reads stays 0 (unchanged up
#     to 3.3.3). Its export is late by the plug-in's reported latency, which the comparison takes
#     as its lag: exactly that, never a lag searched for;
#   - an effect applied from a script pushes no undo state (MacroCommands::ApplyEffectCommand passes
#     kSkipState), so "Undo:" would take back the import; the test imports the clip again instead;
#   - it ignores Key=value parameters on an effect's script line (its generic settings step does
#     nothing for LV2), so settings reach the plug-in only as presets (Use_Preset=...);
#   - its own embedding path for plug-in windows is broken (it empties SUIL_MODULE_DIR, so it shows
#     its generic sliders); the test opens no window of the plug-in;
#   - an unknown GetInfo type opens a modal message box that blocks the pipe; the test asks only
#     for GetInfo: Type=Commands.
# Audacity's own faults do not fail the test and never hide the plug-in's (as in the Ardour test):
# a run of Audacity that died (a signal) or stopped answering before both exports were complete is
# run again, up to $attempts times, each attempt logged in <work>/attempt-<n>.log and counted in
# <work>/attempts.log; an Audacity that answers "Failed" to a command, or ends by itself, fails
# the test at once. Exports are checked after the run and never rerun.
#
# Usage: audacity-test.sh <Corvane.lv2> <corvane-render> <corvane-ardour-signal> <LV2 schema folder>
#          <factory preset folder> <work folder>
set -uo pipefail
bundle=$(cd "$1" && pwd)
render=$2
signal=$3
schemas=$4
factory=$5
mkdir -p "$6"
work=$(cd "$6" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
self="$here/$(basename "$0")"

rate=48000
lead_seconds=3
tail_seconds=2
# The plug-in's reported latency: its dry path's delay, 1.5 ms (engine/PlateReverb.cpp).
latency_samples=$((rate * 3 / 2000))
# Both presets have modulation off: its free-running oscillator cannot null against a render that
# started at another time (as in the Ardour test).
factory_preset="Drum Plate Tight"
user_preset="Corvane test room"
tolerance=1e-4
attempts=3
# Audacity's start with a fresh configuration under Xvfb takes about 5 s; its slowest command here,
# an effect over the 3.5 s clip, well under one.
start_seconds=60
command_seconds=30

# Outside the namespaces: set up the work folder, then run this script again inside them.
if [ -z "${CORVANE_AUDACITY_INSIDE:-}" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  if ! unshare --user --map-root-user --mount --net true 2>/dev/null; then
    echo "FAIL: cannot make private namespaces (unshare --user --mount --net), which keep Audacity's" \
      "script pipe, /tmp and LV2 folders to this test; user namespaces may be disabled" \
      "(sysctl kernel.unprivileged_userns_clone)"
    exit 1
  fi
  exec env CORVANE_AUDACITY_INSIDE=1 unshare --user --map-root-user --mount --net \
    "$self" "$@"
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The private folders: /tmp, the system LV2 folder with only LV2's core bundles, which Audacity's lilv
# reads for plug-in classes and units, and no /usr/local/lib/lv2.
mkdir -p "$work/tmp" "$work/lv2-core-bundles" "$work/empty" "$work/out"
chmod 1777 "$work/tmp"
for name in atom buf-size core data-access instance-access log midi options parameters patch port-groups \
  port-props presets resize-port schemas state time ui units urid worker; do
  [ -d "$schemas/$name.lv2" ] && cp -r "$schemas/$name.lv2" "$work/lv2-core-bundles/"
done
# What the test needs from the real /tmp (a checkout or build folder there, this work folder among
# them) stays at its path inside the private one: each such top-level folder is bound into it.
for needed in "$work" "$bundle" "$render" "$signal" "$schemas" "$factory" "$here"; do
  case $needed/ in
    /tmp/*)
      top=${needed#/tmp/}
      top=${top%%/*}
      if [ ! -d "$work/tmp/$top" ]; then
        mkdir -p "$work/tmp/$top"
        mount --bind "/tmp/$top" "$work/tmp/$top" || { fail "cannot keep /tmp/$top in the private /tmp"; exit 1; }
      fi
      ;;
  esac
done
mount --rbind "$work/tmp" /tmp || { fail "cannot mount a private /tmp"; exit 1; }
mount --bind "$work/lv2-core-bundles" /usr/lib/lv2 || { fail "cannot hide /usr/lib/lv2"; exit 1; }
[ -d /usr/local/lib/lv2 ] && { mount --bind "$work/empty" /usr/local/lib/lv2 || { fail "cannot hide /usr/local/lib/lv2"; exit 1; }; }
# Audacity checks new plug-ins at its first start in processes of its own that it talks to over the
# loopback interface, which a new network namespace has down.
ip link set lo up || { fail "cannot bring up the loopback interface of the test's network namespace"; exit 1; }

home="$work/home"
config="$home/.config"
mkdir -p "$home/.lv2" "$config/audacity" "$home/.local/share" "$home/.cache"
ln -s "$bundle" "$home/.lv2/Corvane.lv2"
export HOME="$home" XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  LV2_PATH="$home/.lv2"
unset DISPLAY XAUTHORITY

module=$(find /usr/lib/audacity/modules /usr/lib/*/audacity/modules -name mod-script-pipe.so 2>/dev/null | head -n 1)
[ -n "$module" ] || { fail "Audacity's mod-script-pipe.so is not installed (package audacity)"; exit 1; }

# The test's clip: the Ardour test's signal after 3 s of silence and with room for the tail, as a
# 32-bit float WAV.
length=$("$signal" make "$work/signal" "$rate") || { fail "cannot write the test signal"; exit 1; }
lead_samples=$((lead_seconds * rate))
tail_samples=$((tail_seconds * rate))
clip_samples=$((lead_samples + length + tail_samples))
compared=$((length + tail_samples - latency_samples))
sox -V1 "$work/signal/stereo.wav" -e floating-point -b 32 "$work/clip.wav" pad "$lead_seconds" "$tail_seconds" ||
  { fail "sox cannot pad the clip"; exit 1; }

# The user preset, as Audacity's own store keeps it: its pluginsettings.cfg group for the effect
# (PluginManager::SettingsPath: "Effect_LV2_<vendor>_<name>", base64) holds the control input
# ports' values by port name (LV2Effect::SaveParameters), every input port, within its range.
user_preset_ports=(Enabled=1 "Free Wheeling=0" Plate=0 Time=1 Mix=0.4 Width=1.5 "Pre Delay=25" Lowpass=9000
                   Highpass=120 "Input Gain=-3" "Output Gain=2" Drive=5 Modulate=0)
user_preset_render=(--plate 0 --time 1 --mix 0.4 --width 1.5 --pre-delay 25 --lowpass 9000 --highpass 120
                    --input-gain -3 --output-gain 2 --drive 5 --modulate off)

write_configuration() {
  local stamp parameters="" port version
  stamp=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
  # Without its own version in the configuration, Audacity takes it for an older one's and
  # "upgrades" it, dropping the splash screen setting among others.
  IFS=. read -r -a version <<<"$(dpkg-query -W -f '${Version}' audacity | sed 's/[^0-9.].*//')"
  rm -rf "$work/audacity-temp"
  mkdir -p "$work/audacity-temp"
  for port in "${user_preset_ports[@]}"; do
    parameters+="$(printf '%s' "${port%%=*}" | tr ' ' _)=\"${port#*=}\" "
  done
  cat >"$config/audacity/audacity.cfg" <<EOF
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$stamp
[Version]
Major=${version[0]:-0}
Minor=${version[1]:-0}
Micro=${version[2]:-0}
[Directories]
TempDir=$work/audacity-temp
[GUI]
ShowSplashScreen=0
[Update]
UpdateNoticeShown=1
DefaultUpdatesChecking=0
[SamplingRate]
DefaultProjectSampleRate=$rate
DefaultProjectSampleFormatChoice=Format32BitFloat
[FileFormats]
ExportFormat_SF1=65536
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
[Warnings]
FirstProjectSave=0
EOF
  # The plug-in's vendor and name as dsp.ttl states them (foaf:name, doap:name): a preset filed
  # under another name is not found, and Audacity answers "Failed".
  local group
  group=$(printf '%s' "Effect_LV2_Quenmark_Corvane" | base64 -w 0)
  cat >"$config/audacity/pluginsettings.cfg" <<EOF
pluginsettingsversion=1.0
[pluginsettings/base64:$group/private/UserPresets/$user_preset]
Parameters=${parameters% }
EOF
}

# The script pipe: pipe_command <command> [seconds]: sends one command and prints its answer, which
# ends with a "BatchCommand finished: ..." line and an empty line. The status is 0 for "OK", 1 for
# "Failed", 2 when no answer came within the time (by default $command_seconds s).
pipe_command() {
  local seconds=${2:-$command_seconds} line finished=""
  printf '%s\n' "$1" >&3 || return 2
  while [ -z "$finished" ] && IFS= read -r -t "$seconds" -u 4 line; do
    echo "$line"
    case $line in
      "BatchCommand finished:"*) finished=$line ;;
    esac
  done
  [ -n "$finished" ] || return 2
  # The empty line that ends the answer.
  IFS= read -r -t "$seconds" -u 4 line || return 2
  [ "$finished" = "BatchCommand finished: OK" ] && return 0
  return 1
}

# Waits until Audacity answers commands: it opens its pipes before its project window and answers
# what comes before that with an empty line alone, and what comes while the window opens late.
wait_until_ready() {
  local log=$1 tries line
  for ((tries = 0; tries < start_seconds; tries++)); do
    if pipe_command "Help: Command=Help" 1 >>"$log.ready"; then
      # Answers to what came too early may still follow; they belong to no command.
      while IFS= read -r -t 2 -u 4 line; do echo "late: $line" >>"$log.ready"; done
      return 0
    fi
  done
  return 1
}

# One run of Audacity: both exports. Prints "COMPLETE" when both are there, and "FAIL" lines for
# answers that are the plug-in's or the test's fault.
run_audacity() {
  local log=$1 uid to from pid waited step status
  uid=$(id -u)
  to="/tmp/audacity_script_pipe.to.$uid"
  from="/tmp/audacity_script_pipe.from.$uid"
  rm -f "$to" "$from"
  write_configuration
  xvfb-run -a -s "-screen 0 1280x1024x24" audacity >"$log.audacity" 2>&1 &
  pid=$!
  for ((waited = 0; waited < start_seconds * 10; waited++)); do
    [ -p "$to" ] && [ -p "$from" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! [ -p "$to" ] || ! [ -p "$from" ]; then
    if ! why_audacity_ended "$pid" "before it opened its script pipe"; then
      echo "Audacity opened no script pipe within $start_seconds s (its screen: $log.png)"
      grab_screen "$pid" "$log.png"
      stop_audacity "$pid"
    fi
    return
  fi
  exec 3>"$to" 4<"$from"
  if ! wait_until_ready "$log"; then
    echo "Audacity opened its script pipe but answers no command (its screen: $log.png)"
    grab_screen "$pid" "$log.png"
    exec 3>&- 4<&-
    stop_audacity "$pid"
    return
  fi
  local steps=(
    "GetInfo: Type=Commands Format=Brief"
    "Import2: Filename=\"$work/clip.wav\""
    "SelectAll:"
    "Corvane: Use_Preset=\"Factory Preset:$factory_preset\""
    "Export2: Filename=\"$work/out/factory.wav\" NumChannels=2"
    "SelectAll:"
    "RemoveTracks:"
    "Import2: Filename=\"$work/clip.wav\""
    "SelectAll:"
    "Corvane: Use_Preset=\"User Preset:$user_preset\""
    "Export2: Filename=\"$work/out/user.wav\" NumChannels=2"
  )
  for step in "${steps[@]}"; do
    echo ">> $step"
    pipe_command "$step" >"$log.answer"
    status=$?
    cat "$log.answer"
    if [ "$status" -eq 2 ]; then
      why_audacity_ended "$pid" "at: $step" && { exec 3>&- 4<&-; return; }
      echo "Audacity did not answer within $command_seconds s: $step (its screen: $log.png)"
      grab_screen "$pid" "$log.png"
      break
    fi
    if [ "$status" -eq 1 ]; then
      echo "FAIL: Audacity answered \"Failed\" to: $step"
      break
    fi
    case $step in
      GetInfo:*)
        if ! grep -q '"Corvane"' "$log.answer"; then
          echo "FAIL: Audacity lists no command \"Corvane\": it did not load this build's LV2 (its registry:" \
            "$(grep -A 12 '^Path=.*corvane' "$config/audacity/pluginregistry.cfg" | grep -m 1 '^Valid=')" \
            "for $(grep -m 1 '^Path=.*corvane' "$config/audacity/pluginregistry.cfg"))"
          break
        fi
        ;;
    esac
  done
  exec 3>&- 4<&-
  [ -f "$work/out/factory.wav" ] && [ -f "$work/out/user.wav" ] &&
    "$signal" frames "$work/out/factory.wav" "$clip_samples" >/dev/null 2>&1 &&
    "$signal" frames "$work/out/user.wav" "$clip_samples" >/dev/null 2>&1 && echo COMPLETE
  stop_audacity "$pid"
}

# why_audacity_ended <xvfb-run's process> <where>: when Audacity has ended, says how (a signal is
# Audacity's crash, anything else a failure) and succeeds.
why_audacity_ended() {
  local pid=$1 where=$2 status waited
  # A pipe that closed comes a moment before the process's end.
  for ((waited = 0; waited < 20; waited++)); do
    [ -z "$(pgrep -P "$pid" -x audacity)" ] && break
    sleep 0.1
  done
  [ -z "$(pgrep -P "$pid" -x audacity)" ] || return 1
  wait "$pid"
  status=$?
  if [ "$status" -gt 128 ]; then
    echo "Audacity died of signal $((status - 128)) $where"
  else
    echo "FAIL: Audacity ended by itself (status $status) $where"
  fi
  return 0
}

# grab_screen <xvfb-run's process> <file.png>: what Audacity shows, for the log.
grab_screen() {
  local audacity
  audacity=$(pgrep -P "$1" -x audacity | head -n 1)
  [ -n "$audacity" ] || return
  env $(tr '\0' '\n' <"/proc/$audacity/environ" | grep -E '^(DISPLAY|XAUTHORITY)=') \
    import -window root "$2" 2>/dev/null
}

# Audacity asks to save the changed project when told to close; the test ends it by signal instead.
stop_audacity() {
  local pid=$1 waited
  if kill -0 "$pid" 2>/dev/null; then
    pkill -TERM -P "$pid" 2>/dev/null
    for ((waited = 0; waited < 100; waited++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  kill -0 "$pid" 2>/dev/null && pkill -KILL -P "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "Audacity stopped by the test"
}

compare() {
  local what=$1 actual=$2 expected=$3
  local result
  result=$("$signal" compare "$actual" $((lead_samples + latency_samples)) "$expected" 0 "$compared" "$tolerance")
  local status=$?
  echo "$what, the export from its sample $((lead_samples + latency_samples)) (the signal's start and the" \
    "latency Audacity leaves): $result"
  [ "$status" -eq 0 ] || fail "$what differs from corvane-render"
}

start=$SECONDS
"$render" --preset "$factory/$factory_preset.preset" --tail "$tail_seconds" --no-progress "$work/signal/stereo.wav" \
  "$work/render-factory.wav" \
  >/dev/null || fail "corvane-render failed at the factory preset"
"$render" "${user_preset_render[@]}" --tail "$tail_seconds" --no-progress "$work/signal/stereo.wav" \
  "$work/render-user.wav" >/dev/null ||
  fail "corvane-render failed at the user preset's settings"

: >"$work/attempts.log"
complete=no
for ((attempt = 1; attempt <= attempts; attempt++)); do
  log="$work/attempt-$attempt.log"
  rm -f "$work/out/"*.wav
  run_audacity "$log" >"$log" 2>&1
  ended=$(grep -E "^(Audacity died|FAIL: Audacity ended|Audacity did not answer|Audacity opened no|Audacity stopped)" "$log")
  echo "attempt $attempt: $(grep -c "^>>" "$log") command(s) sent, $(grep -q '^COMPLETE' "$log" && echo complete || echo incomplete); $ended" \
    >>"$work/attempts.log"
  if grep -q "^FAIL" "$log"; then
    grep "^FAIL" "$log"
    failures=$((failures + $(grep -c "^FAIL" "$log")))
    echo "log $log:"
    tail -n 30 "$log"
    break
  fi
  if grep -q "^COMPLETE" "$log"; then
    complete=yes
    break
  fi
  echo "Audacity did not finish attempt $attempt (log $log):"
  tail -n 5 "$log"
done
[ "$complete" = yes ] || [ "$failures" -gt 0 ] || fail "Audacity finished none of its $attempts attempts"

if [ "$complete" = yes ]; then
  compare "factory preset \"$factory_preset\"" "$work/out/factory.wav" "$work/render-factory.wav"
  compare "user preset \"$user_preset\"" "$work/out/user.wav" "$work/render-user.wav"
fi

echo "Audacity test: $((SECONDS - start)) s, $failures failure(s)"
cat "$work/attempts.log"
[ "$failures" -eq 0 ]
