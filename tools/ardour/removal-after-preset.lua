-- Loads a user preset of Quorvane that changes its latency while the transport rolls and takes the
-- plug-in down right after, again and again, each time from a new instance: the plug-in's restart
-- for the new latency is then on its way into Ardour, which reads every parameter back from within
-- a restart, while Ardour takes the plug-in down. First by removing the plug-in from its track,
-- then by closing the session (a new one made for the next), and last by quitting Ardour. A crash
-- ends Ardour (the check says so); otherwise every removal and close returned. Run by
-- check-removal-after-preset (Ardour's ardour7-lua with the Dummy backend), which passes the
-- session folder, this folder and the numbers of removals and closes.

local removals = tonumber (os.getenv ("QUORVANE_REMOVALS") or "60")
local closes = tonumber (os.getenv ("QUORVANE_CLOSES") or "10")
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

-- A preset loaded into the instance now on the track.
local function loadPreset (index, what)
	local preset = presets[(index - 1) % #presets + 1]
	local record = instance:preset_by_label (preset.label)
	if not record or record.uri == "" or not instance:load_preset (record) then fail ("preset not loaded at " .. what) end
end

local longest = 0
for removal = 1, removals do
	loadPreset (removal, "removal " .. removal)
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

local folder = assert (os.getenv ("QUORVANE_ARDOUR_SESSION"))
longest = 0
for close = 1, closes do
	loadPreset (close, "close " .. close)
	local began = now ()
	plugin, instance, track, session = nil, nil, nil, nil
	close_session ()
	collectgarbage ()
	longest = math.max (longest, now () - began)

	fail, session, plugin, instance = assert (loadfile (tools .. "/quorvane-track.lua")) ("removal-after-preset", folder .. "-" .. close)
	session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	waitUs (runUs)
end
print (string.format ("session closes %d right after a latency-changing preset load; the longest took %d ms", closes, longest // 1000))

-- Ardour quits as this ends, right after one more.
loadPreset (1, "the quit")
print ("OK")
