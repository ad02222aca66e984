-- Drives Ardour's Lua session tool (ardour7-lua) for scripts/daw-check.
--
--   QB_STEP=create: a session at 48 kHz on the dummy backend with one MIDI
--     track, the organ plug-in as its instrument, the notes below in a MIDI
--     region, the parameters QB_MOVES names set (after picking the factory
--     preset QB_PRESET, when given), the session range around them; saved.
--     Also writes the same notes as a Standard MIDI File (QB_MIDI) for
--     `quarbell render`.
--   QB_STEP=reload: loads the saved session, prints what Ardour shows of the
--     plug-in, exports again and saves the snapshot NAME-reloaded.
--   QB_STEP=presets: a new session with the organ; Ardour must list the 13
--     factory presets (LV2 ones from the bundle, VST3 ones from
--     ~/.vst3/presets/Quarbell/Quarbell); the LV2 one "Mabrek Gospel" is loaded
--     and the session saved.
--
-- Both steps then export the master bus (NAME-saved.wav, NAME-reloaded.wav in
-- QB_DIR/export).
--
-- Environment: QB_STEP, QB_FORMAT (LV2 or VST3), QB_PLUGIN (URI or class ID),
-- QB_BUNDLE (the VST3 bundle under test), QB_DIR, QB_NAME, QB_MIDI, and for
-- the create step QB_PRESET (a factory preset's name) and QB_MOVES ("ID=VALUE
-- ...", each value in the 0..1 range a host sees).

-- The helpers both session scripts share, beside this file.
local daw = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour.lua")
local fail = daw.fail

local step = os.getenv ("QB_STEP")
local format = os.getenv ("QB_FORMAT")
local dir = os.getenv ("QB_DIR")
local name = os.getenv ("QB_NAME")
local rate = 48000

-- At Ardour's default 120 beats per minute a beat is half a second. Channel 1
-- plays the upper manual, channel 2 the lower.
local notes = {
	-- channel (0-based), note, start beat, length in beats, velocity
	{ 0, 60, 1, 4, 100 }, { 0, 64, 1, 4, 100 }, { 0, 67, 1, 4, 100 },
	{ 0, 62, 5, 3, 100 }, { 0, 65, 5, 3, 100 }, { 0, 69, 5, 3, 100 },
	{ 1, 48, 1, 7, 100 }, { 1, 55, 3, 5, 100 },
}
local session_beats = 12 -- the exported range: 6 s, the last note-off plus 2 s

-- Parameters set before saving, in the 0..1 range a host sees. By default the
-- 16' drawbar pulled out and the rotary speaker bypassed (both differ from
-- the defaults).
local moves = os.getenv ("QB_MOVES") or ""
local settings = {}
for id, value in (moves ~= "" and moves or "drawbar0=1 leslieOnOff=0"):gmatch ("(%w+)=([%d.eE+-]+)") do
	table.insert (settings, { id, tonumber (value) })
end

local factory_presets = { "Corvo Jazz", "Lord of rock", "Mabrek Gospel", "Purple Rock", "House Church",
	"Theater Organ", "Born To B3", "America", "5th organ", "Shade of Pale White", "Wendle's sound of coaster",
	"Dark Solo", "Gentle Balad" }

local function organ_processor (route)
	local proc = route:nth_plugin (0)
	if proc:isnil () then fail ("no plug-in on the track") end
	return proc
end

-- A MIDI track with the organ as its instrument.
local function add_organ_track ()
	local instrument = daw.plugin_info ()

	local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	local stereo = ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2)
	-- Not strict I/O: the plug-in also declares a stereo input (it never reads it),
	-- which a track of one MIDI input could not feed under strict I/O.
	local tracks = Session:new_midi_track (midi, stereo, false, instrument, nil, nil, 1, "Organ",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("cannot add a MIDI track with the plug-in") end
	return tracks:front ()
end

local find_control = daw.find_control

-- A Standard MIDI File, format 0, 960 ticks per beat, no tempo event (120 bpm).
local function write_midi (path)
	local events = {}
	for _, n in ipairs (notes) do
		table.insert (events, { n[3] * 960, 0x90 | n[1], n[2], n[5] })
		table.insert (events, { (n[3] + n[4]) * 960, 0x80 | n[1], n[2], 64 })
	end
	-- Note-offs before note-ons at the same tick.
	table.sort (events, function (a, b)
		if a[1] ~= b[1] then return a[1] < b[1] end
		return a[2] < b[2]
	end)

	local function vlq (v)
		local bytes = string.char (v & 0x7f)
		v = v >> 7
		while v > 0 do
			bytes = string.char ((v & 0x7f) | 0x80) .. bytes
			v = v >> 7
		end
		return bytes
	end

	local track, now = "", 0
	for _, e in ipairs (events) do
		track = track .. vlq (e[1] - now) .. string.char (e[2], e[3], e[4])
		now = e[1]
	end
	track = track .. vlq (0) .. string.char (0xff, 0x2f, 0x00)

	local f = assert (io.open (path, "wb"))
	f:write ("MThd", string.pack (">I4I2I2I2", 6, 0, 1, 960))
	f:write ("MTrk", string.pack (">I4", #track), track)
	f:close ()
end

local length = math.tointeger (session_beats * rate / 2)

local function export_master (label) daw.export_master (label, length) end

AudioEngine:set_backend ("None (Dummy)", "", "")

if step == "create" then
	if create_session (dir, name, rate) == nil then fail ("cannot create the session") end

	local track = add_organ_track ()
	local proc = organ_processor (track)

	-- No headless MIDI import: bounce the still empty track into an empty MIDI
	-- region, then add the notes through the region's model.
	local region = track:bounce_range (0, length, ARDOUR.InterThreadInfo (), ARDOUR.LuaAPI.nil_proc (), false, "notes", false)
	if region:isnil () then fail ("cannot bounce the track into a MIDI region") end
	track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)

	local model = region:to_midiregion ():midi_source (0):model ()
	local diff = model:new_note_diff_command ("notes")
	for _, n in ipairs (notes) do
		diff:add (ARDOUR.LuaAPI.new_noteptr (n[1], Temporal.Beats (n[3], 0), Temporal.Beats (n[4], 0), n[2], n[5]))
	end
	model:apply_command (Session, diff)

	local preset = os.getenv ("QB_PRESET") or ""
	if preset ~= "" then
		if format == "LV2" then
			-- From Ardour's list of the plug-in's presets, as a player picks one.
			local plug = proc:to_insert ():plugin (0)
			if not plug:load_preset (plug:preset_by_label (preset)) then fail ("cannot load " .. preset) end
		else
			-- Loading a VST3 preset hangs this tool (see the presets step), and
			-- a JUCE VST3 plug-in gets no MIDI program changes: the preset's
			-- values (QB_PRESET_VALUES, as QB_MOVES) go through Ardour's controls.
			for id, value in (os.getenv ("QB_PRESET_VALUES") or ""):gmatch ("(%w+)=([%d.eE+-]+)") do
				local c = find_control (proc, id)
				if math.abs (c:get_value () - tonumber (value)) > 1e-6 then
					c:set_value (tonumber (value), PBD.GroupControlDisposition.NoGroup)
				end
			end
		end
		ARDOUR.LuaAPI.usleep (300000)
		print ("set preset " .. preset)
	end

	for _, s in ipairs (settings) do
		local c = find_control (proc, s[1])
		local value = daw.move_control (c, s[2])
		print ("set " .. s[1] .. " = " .. s[2] .. " of its range: " .. value .. " to Ardour (Ardour shows " .. c:get_value () .. ")")
	end

	write_midi (os.getenv ("QB_MIDI"))
	-- Let the plug-in see a few process cycles before its state is saved.
	ARDOUR.LuaAPI.usleep (500000)
	Session:save_state ("", false, false, false, false, false)
	-- Exports come last: Ardour 7.3's session tool can corrupt its heap while
	-- exporting and then crash in whatever comes next (as it does with its own
	-- instruments), so nothing that matters follows one.
	export_master (name .. "-saved")
	print ("created " .. name .. ": " .. format .. " plug-in, " .. #notes .. " notes, " .. length .. " samples")
	print ("done create")
	close_session ()
elseif step == "reload" then
	if load_session (dir, name) == nil then fail ("cannot load the session") end
	local organ = nil
	for route in Session:get_tracks ():iter () do
		if route:name () == "Organ" then organ = route end
	end
	if organ == nil then fail ("no Organ track after reloading") end
	local proc = organ_processor (organ)
	for _, s in ipairs (settings) do
		print ("reloaded: Ardour's control for " .. s[1] .. " shows " .. find_control (proc, s[1]):get_value ())
	end
	print ("reloaded " .. name .. ": plug-in " .. proc:display_name ())
	-- A snapshot of the reloaded session holds the state the plug-in reports now.
	Session:save_state (name .. "-reloaded", false, false, false, false, false)
	export_master (name .. "-reloaded")
	print ("done reload")
	close_session ()
elseif step == "presets" then
	if create_session (dir, name, rate) == nil then fail ("cannot create the session") end
	local track = add_organ_track ()
	local proc = organ_processor (track)
	local plug = proc:to_insert ():plugin (0)
	local found = 0
	for _, preset in ipairs (factory_presets) do
		local record = plug:preset_by_label (preset)
		if record == nil or record.uri == "" then fail ("Ardour does not list the preset " .. preset) end
		found = found + 1
	end
	print ("presets: Ardour lists all " .. found .. " factory presets, e.g. " .. plug:preset_by_label ("Mabrek Gospel").uri)
	-- Loading a VST3 preset hangs Ardour 7.3's session tool: its handler of
	-- the plug-in's parameter-change notice waits for a lock it already holds.
	if format == "LV2" then
		if not plug:load_preset (plug:preset_by_label ("Mabrek Gospel")) then fail ("cannot load Mabrek Gospel") end
		ARDOUR.LuaAPI.usleep (200000)
		Session:save_state ("", false, false, false, false, false)
		print ("presets: loaded Mabrek Gospel and saved")
	end
	print ("done presets")
	close_session ()
else
	fail ("QB_STEP must be create, reload or presets")
end
