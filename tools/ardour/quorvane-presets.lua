-- User presets of Quorvane in other modes and linear-phase settings, as the plug-in saves them:
-- each is first written from a preset the plug-in saved (its private settings replaced), loaded,
-- left to settle, and saved again by the plug-in, with the latency it then reports. Loaded with
-- loadfile; called with the plug-in's processor and instance, the kinds ({ name, mode,
-- linearPhase }) and a function that waits microseconds; returns the presets ({ name, label,
-- latency }) and a function that finds a preset's record by its label.

local plugin, instance, kinds, waitUs, fail = ...
local settleUs = 1500000 -- for a preset's latency to show

local presetFolder = os.getenv ("HOME") .. "/.vst3/presets/Quorvane Audio/Quorvane/"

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
	presets[i] = { name = kind.name, label = label, latency = plugin:signal_latency () }
	print (string.format ("preset %d (%s): latency %d", i, kind.name, presets[i].latency))
end

return presets, presetNamed
