-- Saves a user preset of Quorvane in a headless Ardour session, changes the value, loads the preset
-- and checks that the load returns and Ardour shows the preset's value again. Run by
-- check-preset-load (Ardour's ardour7-lua with the Dummy backend), which passes the session folder
-- and this folder.

local pushIndex = 1 -- "Band 2 Push"

local function settle ()
	os.execute ("sleep 1") -- process cycles and the plug-in's message loop run meanwhile
end

local tools = assert (os.getenv ("QUORVANE_ARDOUR_TOOLS"), "QUORVANE_ARDOUR_TOOLS not set")
local fail, session, plugin, instance = assert (loadfile (tools .. "/quorvane-track.lua")) ("preset-load")

local function push () return ARDOUR.LuaAPI.get_processor_param (plugin, pushIndex) end

ARDOUR.LuaAPI.set_processor_param (plugin, pushIndex, 0.7)
settle ()
local saved = push ()
if not instance:save_preset ("quorvane-check") then fail ("preset not saved") end

ARDOUR.LuaAPI.set_processor_param (plugin, pushIndex, 0.2)
settle ()
print (string.format ("saved %.3f, changed to %.3f", saved, push ()))

local started = os.time ()
if not instance:load_preset (instance:preset_by_label ("quorvane-check")) then fail ("preset not loaded") end
print (string.format ("load returned after %d s", os.time () - started))
settle ()

print (string.format ("after the load %.3f", push ()))
if math.abs (push () - saved) > 1e-3 then fail ("the preset's value did not come back") end
print ("OK")
session:save_state ("", false, false, false, false, false)
