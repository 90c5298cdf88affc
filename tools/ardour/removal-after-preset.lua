-- Loads a user preset of Quorvane that changes its latency while the transport rolls and removes
-- the plug-in from its track right after, again and again, each time from a new instance: the
-- plug-in's restart for the new latency is then on its way into Ardour, which reads every
-- parameter back from within a restart, while Ardour takes the plug-in down. A crash ends Ardour
-- (the check says so); otherwise every removal returned. Run by check-removal-after-preset
-- (Ardour's ardour7-lua with the Dummy backend), which passes the session folder, this folder and
-- the number of removals.

local removals = tonumber (os.getenv ("QUORVANE_REMOVALS") or "60")
local pollUs = 5000
local runUs = 100000 -- each new instance plays a little before its preset is loaded

local function now () return ARDOUR.LuaAPI.monotonic_time () end

local function waitUs (span)
	local stop = now () + span
	while now () < stop do ARDOUR.LuaAPI.usleep (pollUs) end
end

local tools = assert (os.getenv ("QUORVANE_ARDOUR_TOOLS"), "QUORVANE_ARDOUR_TOOLS not set")
local fail, session, plugin, instance = assert (loadfile (tools .. "/quorvane-track.lua")) ("removal-after-preset")
local track = session:route_by_name ("Quorvane")
if track:isnil () then fail ("no track") end

session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
-- Both differ in latency from a new instance.
local presets, presetNamed = assert (loadfile (tools .. "/quorvane-presets.lua")) (plugin, instance, {
	{ name = "mode 2, linear phase", mode = 2, linearPhase = 1 },
	{ name = "mode 1, linear phase", mode = 1, linearPhase = 1 },
}, waitUs, fail)
if not session:transport_rolling () then fail ("the transport is not rolling") end

local longest = 0
for removal = 1, removals do
	local preset = presets[(removal - 1) % #presets + 1]
	if not instance:load_preset (presetNamed (preset.label)) then fail ("preset not loaded at removal " .. removal) end
	local began = now ()
	track:remove_processor (plugin, nil, true)
	plugin, instance = nil, nil
	collectgarbage () -- the last reference to the plug-in goes here
	longest = math.max (longest, now () - began)

	plugin = ARDOUR.LuaAPI.new_plugin (session, "Quorvane", ARDOUR.PluginType.VST3, "")
	if plugin:isnil () then fail ("no new instance after removal " .. removal) end
	track:add_processor_by_index (plugin, 0, nil, true)
	instance = plugin:to_insert ():plugin (0)
	waitUs (runUs)
end

print (string.format ("removals %d right after a latency-changing preset load; the longest took %d ms", removals, longest // 1000))
print ("OK")
session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
session:save_state ("", false, false, false, false, false)
