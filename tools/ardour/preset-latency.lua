-- Loads user presets of Quorvane that change its latency, one every 350 ms while the transport
-- rolls, and polls Ardour's latency of the plug-in every 5 ms. Reports every return to an earlier
-- value once the new preset's latency has shown, and every load whose latency had not shown (or
-- had gone again) when the next load came. Run by check-preset-latency (Ardour's ardour7-lua with
-- the Dummy backend), which passes the session folder, this folder and the number of loads.

local loads = tonumber (os.getenv ("QUORVANE_PRESET_LOADS") or "300")
local intervalUs = 350000
local pollUs = 5000

local function now () return ARDOUR.LuaAPI.monotonic_time () end

local tools = assert (os.getenv ("QUORVANE_ARDOUR_TOOLS"), "QUORVANE_ARDOUR_TOOLS not set")
local fail, session, plugin, instance = assert (loadfile (tools .. "/quorvane-track.lua")) ("preset-latency")

local function latency () return plugin:signal_latency () end

local function waitUs (span)
	local stop = now () + span
	while now () < stop do ARDOUR.LuaAPI.usleep (pollUs) end
end

session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
local presets, presetNamed = assert (loadfile (tools .. "/quorvane-presets.lua")) (plugin, instance, {
	{ name = "mode 2, linear phase", mode = 2, linearPhase = 1 },
	{ name = "mode 0", mode = 0, linearPhase = 0 },
	{ name = "mode 2", mode = 2, linearPhase = 0 },
	{ name = "linear phase alone", mode = 0, linearPhase = 1 },
}, waitUs, fail)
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
