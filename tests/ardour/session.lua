-- One step of the Ardour session test, run by ardour7-lua (see ardour-session-test.sh):
--   ardour7-lua session.lua <step> <session folder> <name> <format> <rate> <block> <out folder> [preset file]
-- Steps: create, no-plugin, insert, verify, automation, bypassed, choose-preset, preset, and for the
-- VST3 choose-user-preset, user-preset. Each step exports at most once: Ardour 7.3's own export
-- corrupts its heap now and then, the more often the more a process exports. Every check that fails
-- prints a line starting "FAIL"; a step whose product is complete prints "EXPORTED <file>" (after its
-- export) or "SAVED" (after saving the session), and "DONE" once the session is closed. While a
-- preset loads, the file <out folder>/loading-preset names it: a load that never returns leaves it.
local step, folder, name, format, rate, block, out, presetFile = arg[1], arg[2], arg[3], arg[4],
	tonumber(arg[5]), tonumber(arg[6]), arg[7], arg[8]

-- The settings the test gives the plug-in through Ardour's controls, with each parameter's range
-- (minimum, maximum, skew) for hosts whose controls are normalised (VST3). corvane-render gets the
-- same plain values. Modulation is off: its free-running oscillator cannot null against a render
-- that started at another time.
local settings = {
	{ "Plate", 0, 0, 4, 1 }, { "Time", 1, 0, 6, 1 }, { "Mix", 0.4, 0, 1, 1 }, { "Width", 1.5, 0, 2, 1 },
	{ "Pre Delay", 25, 0, 500, 0.2 }, { "Lowpass", 9000, 20, 20000, 0.229905 },
	{ "Highpass", 120, 20, 20000, 0.229905 }, { "Input Gain", -3, -18, 18, 1 },
	{ "Output Gain", 2, -18, 18, 1 }, { "Drive", 5, 1, 50, 1 }, { "Modulate", 0, 0, 1, 1 },
}
local defaults = {
	{ "Bypass", 0, 0, 1, 1 }, { "Time", 2, 0, 6, 1 }, { "Mix", 0.3, 0, 1, 1 }, { "Plate", 2, 0, 4, 1 },
	{ "Width", 1, 0, 2, 1 }, { "Lowpass", 20000, 20, 20000, 0.229905 }, { "Highpass", 20, 20, 20000, 0.229905 },
	{ "Modulate", 1, 0, 1, 1 }, { "Drive", 1, 1, 50, 1 }, { "Input Gain", 0, -18, 18, 1 },
}
-- Every parameter's range (minimum, maximum, skew), for the values a preset file holds.
local ranges = {
	["Bypass"] = { 0, 1, 1 }, ["Input Gain"] = { -18, 18, 1 }, ["Output Gain"] = { -18, 18, 1 },
	["Time"] = { 0, 6, 1 }, ["Mix"] = { 0, 1, 1 }, ["Plate"] = { 0, 4, 1 }, ["Width"] = { 0, 2, 1 },
	["Pre Delay"] = { 0, 500, 0.2 }, ["Lowpass"] = { 20, 20000, 0.229905 },
	["Highpass"] = { 20, 20000, 0.229905 }, ["Modulate"] = { 0, 1, 1 }, ["Drive"] = { 1, 50, 1 },
}
-- The preset Ardour saves as the user's own (VST3: a .vstpreset in the scratch home's preset folder)
-- while the plug-in has the settings above.
local userPreset = "Corvane test settings"
-- A preset load takes milliseconds; one that takes longer than this has stalled the host.
local presetLoadSeconds = 5
local regionStart = 3 * rate
local mixSwitch = regionStart + math.floor(0.75 * rate)

local function fail(message) print("FAIL: " .. format .. ": " .. message) end

-- The LV2 module carries "Bypass" in the port hosts switch for their bypass, designated
-- lv2:enabled, which reads the other way round: 1 is processing.
local function controlLabel(label)
	if format == "lv2" and label == "Bypass" then return "Enabled" end
	return label
end

-- The control value Ardour shows for a plain value: LV2 ports carry plain values, the VST3
-- controls the normalised ones.
local function controlValue(entry, plain)
	if format == "lv2" then
		if entry[1] == "Bypass" then return 1 - plain end
		return plain
	end
	local _, _, minimum, maximum, skew = table.unpack(entry)
	return ((plain - minimum) / (maximum - minimum)) ^ skew
end

local function startEngine()
	AudioEngine:set_backend("None (Dummy)", "", "")
	AudioEngine:set_sample_rate(rate)
	AudioEngine:set_buffer_size(block)
	if AudioEngine:start(false) ~= 0 then fail("the dummy backend does not start") end
end

local function exportTo(file, length)
	local export = Session:simple_export()
	if not export:check_outputs() then fail("the master bus has no outputs to export") end
	export:set_range(0, length)
	export:set_folder(out)
	export:set_name(file)
	-- A float WAV at the session's rate, the format kept in the scratch configuration.
	if not export:set_preset("a6c8b1f2-93d4-4e57-8c1a-2f0e5b7d9c31") then fail("no float WAV export preset") end
	if export:run_export() then
		print("EXPORTED " .. file)
	else
		fail("the export of " .. file .. " failed")
	end
end

local function save()
	Session:save_state("", false, false, false, false, false)
	print("SAVED")
end

local function plugin()
	local route = Session:route_by_name("Corvane test")
	return route:nth_plugin(0)
end

-- Ardour's control for the plug-in parameter with this label, and its ordinal among the control
-- ports. A parameter must be listed once: two controls of one label fail.
local function control(processor, parameter)
	local label = controlLabel(parameter)
	local plug = processor:to_insert():plugin(0)
	local found, foundOrdinal = nil, nil
	local ordinal = 0 -- among all control ports, outputs too, as Ardour's automation helper counts
	for i = 0, plug:parameter_count() - 1 do
		if plug:parameter_is_control(i) then
			if plug:parameter_is_input(i) and plug:parameter_label(i) == label then
				if found ~= nil then
					fail("Ardour shows two controls " .. label)
				else
					found = processor:to_automatable():automation_control(
						Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, i), false)
					foundOrdinal = ordinal
				end
			end
			ordinal = ordinal + 1
		end
	end
	if found == nil then fail("Ardour shows no control " .. label) end
	return found, foundOrdinal
end

local function expectControls(processor, entries, when)
	for _, entry in ipairs(entries) do
		local c = control(processor, entry[1])
		if c ~= nil then
			local expected = controlValue(entry, entry[2])
			local shown = c:get_value()
			if math.abs(shown - expected) > 1e-5 * math.max(1, math.abs(expected)) then
				fail(string.format("%s: Ardour's control %s shows %.9g, the plug-in has %.9g", when, entry[1], shown, expected))
			end
		end
	end
end

-- Lets the engine run a few cycles so what was set reaches the plug-in.
local function settle() ARDOUR.LuaAPI.usleep(300000) end

-- The parameter values a factory preset file holds, as entries like those of the settings above.
local function presetValues(file)
	local values = {}
	for line in io.lines(file) do
		local id, value = line:match('<PARAM id="(.-)" value="(.-)"/>')
		if id ~= nil then values[#values + 1] = { id, tonumber(value), table.unpack(ranges[id]) } end
	end
	return values
end

-- Loads a preset through Ardour's preset API, as its preset menu does, within the time bound.
local function loadPreset(plug, label)
	local record = plug:preset_by_label(label)
	if record == nil then
		fail("Ardour lists no preset " .. label)
		return false
	end
	local marker = io.open(out .. "/loading-preset", "w")
	marker:write(label)
	marker:close()
	local started = ARDOUR.LuaAPI.monotonic_time()
	local loaded = plug:load_preset(record)
	local seconds = (ARDOUR.LuaAPI.monotonic_time() - started) / 1e6
	os.remove(out .. "/loading-preset")
	print(string.format("LOADED PRESET %s in %.6f s", label, seconds))
	if not loaded then fail("Ardour cannot load the preset " .. label) end
	if seconds > presetLoadSeconds then
		fail(string.format("loading the preset %s took %.1f s (bound %d s)", label, seconds, presetLoadSeconds))
	end
	return loaded
end

-- The presets Ardour lists: for the LV2 every preset, for the VST3 the .vstpreset files of the
-- scratch home's preset folder (Ardour's list of the user's VST3 presets).
local function listedPresets(plug)
	local listed = {}
	for record in plug:get_info():get_presets(format == "vst3"):iter() do listed[#listed + 1] = record.label end
	return listed
end

startEngine()
local length = tonumber(os.getenv("CORVANE_EXPORT_LENGTH") or "0")

if step == "create" then
	create_session(folder, name, rate)
	local tracks = Session:new_audio_track(2, 2, nil, 1, "Corvane test", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true)
	if tracks:size() ~= 1 then fail("no track") end
	-- Ardour connects a new track to the master bus from a thread of its own, which may not have
	-- run before the session is saved: connect it here.
	local track = tracks:front()
	local master = Session:master_out()
	for channel = 0, 1 do
		local output = track:output():audio(channel)
		local input = master:input():audio(channel)
		if not output:connected_to(input:name()) then output:connect(input:name()) end
		if not output:connected_to(input:name()) then fail("the track is not connected to the master bus") end
	end
	save()
elseif step == "no-plugin" then
	-- The session without the plug-in: the pipeline itself must be exact.
	load_session(folder, name)
	exportTo("no-plugin", length)
elseif step == "insert" then
	load_session(folder, name)
	local id = format == "lv2" and "https://quenmark.com/plugins/corvane" or "Corvane"
	local processor = ARDOUR.LuaAPI.new_plugin(Session, id, format == "lv2" and ARDOUR.PluginType.LV2
		or ARDOUR.PluginType.VST3, "")
	if processor:isnil() then
		fail("Ardour does not find the plug-in")
	else
		Session:route_by_name("Corvane test"):add_processor_by_index(processor, 0, nil, true)
		settle()
		expectControls(processor, defaults, "after insertion")
		for _, entry in ipairs(settings) do
			local c = control(processor, entry[1])
			if c ~= nil then c:set_value(controlValue(entry, entry[2]), PBD.GroupControlDisposition.NoGroup) end
		end
		settle()
		expectControls(processor, settings, "after setting")
	end
	save()
elseif step == "verify" then
	load_session(folder, name)
	settle()
	expectControls(plugin(), settings, "after reopening")
	exportTo("plugin-" .. block, length)
elseif step == "automation" then
	-- Mix automated while the session plays: 0 up to a point in the region, 1 from there on.
	load_session(folder, name)
	local processor = plugin()
	local mix, mixIndex = control(processor, "Mix")
	local list, controlList = ARDOUR.LuaAPI.plugin_automation(processor, mixIndex)
	if list:isnil() then
		fail("Mix has no automation list")
	else
		controlList:add(Temporal.timepos_t(0), 0, false, true)
		controlList:add(Temporal.timepos_t(mixSwitch - math.floor(rate / 10)), 0, false, false)
		controlList:add(Temporal.timepos_t(mixSwitch), 1, false, false)
		mix:set_automation_state(ARDOUR.AutoState.Play)
		exportTo("mix-automation", length)
	end
elseif step == "bypassed" then
	-- Ardour's own bypass of the plug-in: with a designated bypass control, Ardour keeps the
	-- plug-in running and switches that control.
	load_session(folder, name)
	local processor = plugin()
	processor:to_insert():enable(false)
	settle()
	expectControls(processor, { { "Bypass", 1, 0, 1, 1 } }, "after Ardour's bypass")
	exportTo("bypassed", length)
elseif step == "choose-preset" then
	-- Every factory preset Ardour lists, loaded through its preset API and checked on Ardour's
	-- controls; then the VST3's current settings saved as a user preset (for choose-user-preset); last
	-- the preset the test exports, as its own preset bar would set it, kept with the session
	-- (modulation off, see above) for the next step to export.
	load_session(folder, name)
	local processor = plugin()
	local plug = processor:to_insert():plugin(0)
	if format == "vst3" then
		local saved = plug:save_preset(userPreset)
		if saved.uri == "" then fail("Ardour cannot save the user preset " .. userPreset) end
	end
	local folderOfPresets = presetFile:match("^(.*)/[^/]+$")
	local listed, factoryLoaded, userListed = listedPresets(plug), 0, false
	for _, label in ipairs(listed) do
		if label == "" then fail("Ardour lists a preset without a name") end
		userListed = userListed or label == userPreset
		local file = folderOfPresets .. "/" .. label .. ".preset"
		local exists = io.open(file, "r")
		if exists ~= nil then
			exists:close()
			if loadPreset(plug, label) then
				factoryLoaded = factoryLoaded + 1
				settle()
				expectControls(processor, presetValues(file), "after the preset " .. label)
			end
		end
	end
	if factoryLoaded < 20 then fail("Ardour loaded only " .. factoryLoaded .. " factory presets of " .. #listed .. " listed") end
	if format == "vst3" and not userListed then fail("Ardour does not list the user preset " .. userPreset) end
	local presetName = presetFile:match("([^/]+)%.preset$")
	if loadPreset(plug, presetName) then
		settle()
		expectControls(processor, presetValues(presetFile), "after the preset " .. presetName)
		control(processor, "Modulate"):set_value(0, PBD.GroupControlDisposition.NoGroup)
		settle()
	end
	save()
elseif step == "preset" then
	load_session(folder, name)
	settle()
	local values = presetValues(presetFile)
	for _, entry in ipairs(values) do
		if entry[1] == "Modulate" then entry[2] = 0 end
	end
	expectControls(plugin(), values, "after reopening with the preset")
	exportTo("preset", length)
elseif step == "choose-user-preset" then
	-- The user preset Ardour saved in choose-preset, loaded over the factory preset.
	load_session(folder, name)
	local processor = plugin()
	if loadPreset(processor:to_insert():plugin(0), userPreset) then
		settle()
		expectControls(processor, settings, "after the user preset")
	end
	save()
elseif step == "user-preset" then
	load_session(folder, name)
	settle()
	expectControls(plugin(), settings, "after reopening with the user preset")
	exportTo("user-preset", length)
end

close_session()
print("DONE")
