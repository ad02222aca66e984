-- Drives Ardour's Lua session tool (ardour7-lua) for tests/daw/cabinet-check:
-- Quarbell Cabinet on an audio track.
--
--   QB_STEP=create: a session at 48 kHz on the dummy backend with one stereo
--     audio track holding a region of QB_LENGTH samples (bounced from the
--     empty track: the session tool cannot import files, so the check writes
--     the input into the region's two source files afterwards, printed as
--     "source N PATH"), Quarbell Cabinet inserted on the track, the
--     parameters QB_MOVES names set ("ID=VALUE ...", each value in the 0..1
--     range a host sees); saved.
--   QB_STEP=export: loads the session, exports the master bus over QB_LENGTH
--     samples as QB_DIR/export/QB_NAME.wav (32-bit float).
--
-- Environment besides: QB_FORMAT (LV2 or VST3), QB_PLUGIN (URI or class ID),
-- QB_BUNDLE (the VST3 bundle under test), QB_DIR, QB_NAME, QB_NAMES ("ID=NAME"
-- lines: VST3 controls carry the parameters' names).

-- The helpers both session scripts share, beside this file.
local daw = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour.lua")
local fail = daw.fail

local step = os.getenv ("QB_STEP")
local format = os.getenv ("QB_FORMAT")
local dir = os.getenv ("QB_DIR")
local name = os.getenv ("QB_NAME")
local length = math.tointeger (tonumber (os.getenv ("QB_LENGTH")))
local rate = 48000

local find_control = daw.find_control

AudioEngine:set_backend ("None (Dummy)", "", "")

if step == "create" then
	if create_session (dir, name, rate) == nil then fail ("cannot create the session") end

	local tracks = Session:new_audio_track (2, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("cannot add an audio track") end
	local track = tracks:front ()

	local region = track:bounce_range (0, length, ARDOUR.InterThreadInfo (), ARDOUR.LuaAPI.nil_proc (), false, "input", false)
	if region:isnil () then fail ("cannot bounce the track into an audio region") end
	track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
	for n = 0, 1 do
		local source = region:source (n)
		if source:isnil () then fail ("the region has no source " .. n) end
		print ("source " .. n .. " " .. source:to_filesource ():path ())
	end

	local info = daw.plugin_info ()
	local plugin = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, info.type, "")
	if plugin:isnil () then fail ("cannot make the plug-in") end
	if not track:add_processor_by_index (plugin, 0, nil, true) then fail ("cannot insert the plug-in") end

	for id, value in (os.getenv ("QB_MOVES") or ""):gmatch ("(%w+)=([%d.eE+-]+)") do
		local c = find_control (plugin, id)
		daw.move_control (c, tonumber (value))
		print ("set " .. id .. " = " .. value .. " of its range (Ardour shows " .. c:get_value () .. ")")
	end

	ARDOUR.LuaAPI.usleep (500000)
	Session:save_state ("", false, false, false, false, false)
	print ("created " .. name .. ": " .. format .. " plug-in on an audio track, " .. length .. " samples")
	print ("done create")
	close_session ()
elseif step == "export" then
	if load_session (dir, name) == nil then fail ("cannot load the session") end
	local track = nil
	for route in Session:get_tracks ():iter () do
		track = route
	end
	if track == nil then fail ("no track after loading") end
	local proc = track:nth_plugin (0)
	if proc:isnil () then fail ("no plug-in on the track after loading") end
	print ("loaded " .. name .. ": plug-in " .. proc:display_name ())
	-- A few cycles for the plug-in to settle its restored state.
	ARDOUR.LuaAPI.usleep (500000)
	daw.export_master (name, length)
	print ("done export")
	close_session ()
else
	fail ("QB_STEP must be create or export")
end
