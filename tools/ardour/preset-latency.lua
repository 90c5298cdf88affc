-- Loads user presets of Quorvane that change its latency, one every 350 ms while the transport
-- rolls, and polls Ardour's latency of the plug-in every 5 ms. Reports every return to an earlier
-- value once the new preset's latency has shown, and every load whose latency had not shown (or
-- had gone again) when the next load came. Run by check-preset-latency (Ardour's ardour7-lua with
-- the Dummy backend), which passes the session folder, this folder and the number of loads.

local loads = tonumber (os.getenv ("QUORVANE_PRESET_LOADS") or "300")
local intervalUs = 350000
local pollUs = 5000
local settleUs = 1500000 -- for the presets' latencies to show before the loads begin

local function now () return ARDOUR.LuaAPI.monotonic_time () end

local tools = assert (os.getenv ("QUORVANE_ARDOUR_TOOLS"), "QUORVANE_ARDOUR_TOOLS not set")
local fail, session, plugin, instance = assert (loadfile (tools .. "/quorvane-track.lua")) ("preset-latency")

local function latency () return plugin:signal_latency () end

-- The presets, as the plug-in saves them: each is first written from a preset the plug-in saved
-- (its private settings replaced), loaded, left to settle, and saved again by the plug-in, with
-- the latency it then reports.
local presetFolder = os.getenv ("HOME") .. "/.vst3/presets/Quorvane Audio/Quorvane/"
local kinds = {
	{ name = "mode 2, linear phase", mode = 2, linearPhase = 1 },
	{ name = "mode 0", mode = 0, linearPhase = 0 },
	{ name = "mode 2", mode = 2, linearPhase = 0 },
	{ name = "linear phase alone", mode = 0, linearPhase = 1 },
}

local function readFile (path)
	local file = assert (io.open (path, "rb"))
	local bytes = file:read ("a")
	file:close ()
	return bytes
end

local function writeFile (path, bytes)
	local file = assert (io.open (path, "wb"))
	file:write (bytes)
	file:close ()
end

-- A preset file (header, one "Comp" chunk, chunk list) holding the component state given.
local function presetWith (template, state)
	local classId = template:sub (9, 40)
	local listOffset = 48 + #state
	return "VST3" .. string.pack ("<i4", 1) .. classId .. string.pack ("<i8", listOffset) .. state
	       .. "List" .. string.pack ("<i4", 1) .. "Comp" .. string.pack ("<i8<i8", 48, #state)
end

-- The component state of a template preset with the private settings replaced.
local function stateWith (template, kind)
	local listOffset = string.unpack ("<i8", template, 41)
	local state = template:sub (49, listOffset)
	assert (state:sub (1, 4) == "VC2!", "not a binary XML chunk")
	local length = string.unpack ("<I4", state, 5)
	local xml = state:sub (9, 8 + length)
	local rest = state:sub (9 + length)
	local internal = xml:match ("<Internal>.*</Internal>")
	internal = internal:gsub ('id="poperation" value="[^"]*"', 'id="poperation" value="' .. kind.mode .. '"')
	internal = internal:gsub ('id="plinp" value="[^"]*"', 'id="plinp" value="' .. kind.linearPhase .. '"')
	xml = xml:gsub ("<Internal>.*</Internal>", function () return internal end)
	return "VC2!" .. string.pack ("<I4", #xml) .. xml .. rest
end

local function presetNamed (label)
	local record = instance:preset_by_label (label)
	if not record or record.uri == "" then fail ("no preset " .. label) end
	return record
end

local function waitUs (span)
	local stop = now () + span
	while now () < stop do ARDOUR.LuaAPI.usleep (pollUs) end
end

session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
waitUs (settleUs)
if not instance:save_preset ("quorvane-template") then fail ("no template preset saved") end
local template = readFile (presetFolder .. "quorvane-template.vstpreset")

local presets = {}
for i, kind in ipairs (kinds) do
	local seed = "quorvane-seed-" .. i
	instance:save_preset (seed) -- listed by Ardour from now on; its state is replaced just below
	writeFile (presetFolder .. seed .. ".vstpreset", presetWith (template, stateWith (template, kind)))
	if not instance:load_preset (presetNamed (seed)) then fail ("seed preset not loaded") end
	waitUs (settleUs)
	local label = "quorvane-latency-" .. i
	if not instance:save_preset (label) then fail ("preset not saved") end
	presets[i] = { name = kind.name, label = label, latency = latency () }
	print (string.format ("preset %d (%s): latency %d", i, kind.name, presets[i].latency))
end
if not session:transport_rolling () then fail ("the transport is not rolling") end

local changes, returns, returnsAtLoads, stale = 0, 0, 0, 0
local longestToShow = 0
local current = latency ()
for load = 1, loads do
	local preset = presets[(load - 1) % #presets + 1]
	local before = current
	local began = now ()
	if not instance:load_preset (presetNamed (preset.label)) then fail ("preset not loaded at load " .. load) end
	if before ~= preset.latency then changes = changes + 1 end

	local shownAt = nil
	local returned = false
	local seen = { string.format ("%d", before) }
	while now () - began < intervalUs do
		local value = latency ()
		if value ~= current then
			seen[#seen + 1] = string.format ("%d at %d ms", value, (now () - began) // 1000)
			if shownAt and value ~= preset.latency then
				returns = returns + 1
				returned = true
				print (string.format ("load %d (%s, %d to %d): back to %d %d ms after the load, %d ms after the new latency showed",
				                      load, preset.name, before, preset.latency, value, (now () - began) // 1000, (now () - shownAt) // 1000))
			end
			current = value
		end
		if value == preset.latency and not shownAt then
			shownAt = now ()
			longestToShow = math.max (longestToShow, shownAt - began)
		end
		ARDOUR.LuaAPI.usleep (pollUs)
	end
	if returned then returnsAtLoads = returnsAtLoads + 1 end
	if current ~= preset.latency then
		stale = stale + 1
		print (string.format ("load %d (%s, %d to %d): %d at the next load; seen %s",
		                      load, preset.name, before, preset.latency, current, table.concat (seen, ", ")))
	end
	if returned and current == preset.latency then
		print (string.format ("load %d: seen %s", load, table.concat (seen, ", ")))
	end
end

print (string.format ("loads %d, latency changes %d, returns to an earlier latency %d (at %d loads), old latency at the next load %d; the new latency showed within %d ms",
                      loads, changes, returns, returnsAtLoads, stale, longestToShow // 1000))
if returns == 0 and stale == 0 then print ("OK") else print ("FAIL") end
session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
session:save_state ("", false, false, false, false, false)
