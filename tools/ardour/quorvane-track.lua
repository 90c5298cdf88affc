-- What the checks begin with: a headless session (Dummy backend) in the folder the check passes
-- (or the one given after the session's name), and one stereo track with Quorvane as its first
-- plug-in. Loaded with loadfile; returns fail, the session, the plug-in's processor and its plug-in
-- instance.

local function fail (text)
	print ("FAIL: " .. text)
	os.exit (1)
end

local name, folder = ...
folder = folder or assert (os.getenv ("QUORVANE_ARDOUR_SESSION"), "QUORVANE_ARDOUR_SESSION not set")

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (folder, name, 48000)
if not session then fail ("no session") end

local tracks = session:new_audio_track (2, 2, nil, 1, "Quorvane", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local plugin = ARDOUR.LuaAPI.new_plugin (session, "Quorvane", ARDOUR.PluginType.VST3, "")
if plugin:isnil () then fail ("Quorvane not found: scan the bundle first") end
tracks:front ():add_processor_by_index (plugin, 0, nil, true)

return fail, session, plugin, plugin:to_insert ():plugin (0)
