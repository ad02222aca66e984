-- What the Ardour session scripts (session.lua, cabinet-session.lua) share:
-- loaded with dofile, it returns a table of helpers. Reads QB_FORMAT (LV2 or
-- VST3), QB_PLUGIN (URI or class ID), QB_BUNDLE (the VST3 bundle under test),
-- QB_DIR and QB_NAMES ("ID=NAME" lines: VST3 controls carry the parameters'
-- names, LV2 ones are properties, "property-URI:ID").

local daw = {}
local format = os.getenv ("QB_FORMAT")
local plugin_id = os.getenv ("QB_PLUGIN")
local dir = os.getenv ("QB_DIR")

function daw.fail (message)
	print ("daw-check: " .. message)
	os.exit (1)
end

-- The plug-in under test as Ardour lists it (the lists are filled once the
-- engine runs, so only after the session exists). A VST3 must be the one
-- under test, not an installed copy with the same ID.
function daw.plugin_info ()
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if info.type == ARDOUR.PluginType[format] and info.unique_id == plugin_id
			and (format ~= "VST3" or info.path:find (os.getenv ("QB_BUNDLE"), 1, true) == 1) then
			return info
		end
	end
	daw.fail ("Ardour does not list the " .. format .. " plug-in " .. plugin_id)
end

local vst3_names = {}
for id, n in (os.getenv ("QB_NAMES") or ""):gmatch ("(%w+)=([^\n]*)") do
	vst3_names[id] = n
end

-- The plug-in's control of a parameter ID.
function daw.find_control (proc, id)
	local auto = proc:to_automatable ()
	for p in auto:all_automatable_params ():iter () do
		local c = auto:automation_control (p, false)
		if not c:isnil () then
			local n = c:name ()
			if (format == "LV2" and n:sub (-(#id + 1)) == ":" .. id) or (format == "VST3" and n == vst3_names[id]) then
				return c
			end
		end
	end
	daw.fail ("no control for " .. id)
end

-- Sets a control to v of its range, as a host sees it (Ardour's control
-- spans the range the plug-in declares: the parameter's own for LV2, 0..1
-- for VST3). Ardour may not know the plug-in's current value: it passes
-- through another one first so the host really sends the change. Returns
-- the value given to Ardour.
function daw.move_control (c, v)
	local function internal (x) return c:lower () + x * (c:upper () - c:lower ()) end
	c:set_value (internal (v < 0.5 and 1 or 0), PBD.GroupControlDisposition.NoGroup)
	ARDOUR.LuaAPI.usleep (100000)
	c:set_value (internal (v), PBD.GroupControlDisposition.NoGroup)
	ARDOUR.LuaAPI.usleep (100000)
	return internal (v)
end

-- Exports the master bus over samples 0..length as 32-bit float WAV
-- (Ardour's "BWAV 32float Export" format, no dither or normalisation: the
-- preset the checks install) to QB_DIR/export/LABEL.wav.
function daw.export_master (label, length)
	local e = Session:simple_export ()
	e:set_name (label)
	e:set_folder (dir .. "/export")
	e:set_range (0, length)
	if not e:set_preset ("0b9a3d52-7c1e-4f65-a0d8-5e2f8c41b7a9") then daw.fail ("no export preset") end
	if not e:run_export () then daw.fail ("export failed") end
	-- The file is named after the export's time span; give it the label.
	local written = dir .. "/export/export.wav"
	if not os.rename (written, dir .. "/export/" .. label .. ".wav") then daw.fail ("no " .. written) end
	print ("exported " .. label .. ".wav")
end

return daw
