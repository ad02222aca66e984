// The organ as an LV2 host runs it: the built bundle loaded through lilv,
// MIDI and parameters sent as atoms, blocks of 512 at 48000 Hz, timed by the
// CPU time of the thread that calls run(). With a peer bundle it measures
// both, interleaved, each in a process of its own whose LV2_PATH names only
// that bundle (a copy elsewhere, say in ~/.lv2, would otherwise win):
//
//   quarbell_lv2_bench --bundle build/.../Quarbell.lv2 [--peer /usr/lib/lv2/b_synth]
//
// Run it pinned to one core (scripts/bench --hosted). The real-time factor is
// seconds of audio per second of CPU; higher is better.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// run() compares the loaded plug-in's URI with this to choose how settings are sent: as MIDI
// controllers for the peer, as patch:Set messages for any other plug-in.
const char* const peerUri = "http://gareus.org/oss/lv2/b_synth";

// The parent passes scenario, rate, block, warmup and seconds to each child on its command line;
// rounds, bundle, peer and dump stay in the parent.
struct Options
{
    std::string bundle; // the bundle under test
    std::string peer; // optional peer bundle
    // Empty means every scenario in compare(). parse() rejects a child without one, so a child
    // always runs exactly one.
    std::string scenario; // one scenario only (child processes)
    double rate = 48000.0;
    int block = 512;
    // Warmup blocks run the plug-in fully but are left out of the CPU time, the level and the
    // dump.
    double warmupSeconds = 3.0;
    double seconds = 20.0;
    int rounds = 5;
    bool child = false;
    // Written only when non-empty: one float per output per frame, outputs in port order. For two
    // outputs that is L0 R0 L1 R1 and so on.
    std::string dump; // child: the timed output, interleaved float32, to look at
};

// ---- Scenarios ----------------------------------------------------------------

// A parameter set through patch:Set, by its ID, in its own range.
struct ParameterValue
{
    // Matched against the last segment of each patch:writable URI that findParameters collected.
    // sendSettings exits if no URI ends in it.
    const char* id;
    float value;
};

// The peer takes no parameters but MIDI controllers on the upper channel, by
// its documented default map: 80 percussion (16 ... 62 normal), 91 rotary
// speed preset (0 stop, 1 slow, 2 fast: 127 is fast), 92 vibrato routing
// (96 and up both manuals). It has one cabinet, so both of ours map to it.
struct Controller
{
    // Sent as a three-byte control change with status 0xb0 (MIDI channel 1), at frame 0 of the
    // first block.
    uint8_t number;
    uint8_t value;
};

// One scenario drives both plug-ins: parameters go to ours, peerControllers to the peer, each only
// once at frame 0.
struct Scenario
{
    const char* name;
    const char* title;
    std::vector<ParameterValue> parameters;
    std::vector<Controller> peerControllers;
};

// Built once, on the first call. Its order is the row order of compare()'s table, and pointers
// into it, such as the one findScenario returns, stay valid until the program ends.
const std::vector<Scenario>& scenarios ()
{
    static const std::vector<Scenario> all {
        { "defaults", "defaults", {}, {} },
        { "classic", "every effect on, Classic",
            { { "vcUpOnOff", 1.0f }, { "vcDownOnOff", 1.0f }, { "percussion", 1.0f }, { "FastLeslie", 1.0f },
                { "rotaryModel", 0.0f } },
            { { 92, 127 }, { 80, 32 }, { 91, 127 } } },
        { "studio", "every effect on, Studio",
            { { "vcUpOnOff", 1.0f }, { "vcDownOnOff", 1.0f }, { "percussion", 1.0f }, { "FastLeslie", 1.0f },
                { "rotaryModel", 1.0f } },
            { { 92, 127 }, { 80, 32 }, { 91, 127 } } },
    };
    return all;
}

// A linear search by name. It returns nullptr for an unknown name, which parse() turns into a
// usage error.
const Scenario* findScenario (const std::string& name)
{
    for (const auto& s : scenarios ())
        if (name == s.name)
            return &s;

    return nullptr;
}

// ---- Host services ------------------------------------------------------------

class UridMap
{
public:
    // IDs are handed out as 1, 2, 3 … in first-seen order, so an ID minus one indexes uris. A URI
    // seen before gets its old ID back, and 0, which LV2 reserves, is never handed out.
    LV2_URID map (const char* uri)
    {
        const auto found = ids.find (uri);

        if (found != ids.end ())
            return found->second;

        // The key that ids stores is its own copy of the string.
        uris.emplace_back (uri);
        const auto id = (LV2_URID) uris.size ();
        ids.emplace (uris.back (), id);
        return id;
    }

    // Returns nullptr for 0 and for any ID not yet handed out.
    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size () ? uris[id - 1].c_str () : nullptr; }

    // Both features carry this object's address as their handle, and the captureless lambdas
    // convert to the plain C function pointers LV2 expects. The object must therefore stay where
    // it was when the features were given to the plug-in.
    LV2_URID_Map mapFeature { this,
        [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this,
        [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<const UridMap*> (h)->unmap (id); } };

private:
    std::vector<std::string> uris;
    std::map<std::string, LV2_URID> ids;
};

// Work the plug-in schedules during run() is done right after run() returns,
// on the same thread, and counted in the timing like the rest of the host.
class Worker
{
public:
    // Scheduling only copies the request bytes. Nothing is worked until afterRun.
    LV2_Worker_Schedule scheduleFeature { this, [] (LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
                                             return append (static_cast<Worker*> (h)->requests, size, data);
                                         } };

    // Called only when the plug-in offers the worker interface. Until then afterRun returns at
    // once.
    void bind (LV2_Handle pluginHandle, const LV2_Worker_Interface* workerInterface)
    {
        handle = pluginHandle;
        iface = workerInterface;
    }

    // Every queued request is worked first, and each respond call copies into responses. All
    // responses are then delivered, then end_run is called. All of this happens before the next
    // run(), so the plug-in sees its answers one block later.
    void afterRun ()
    {
        if (iface == nullptr)
            return;

        for (const auto& r : requests)
        {
            // Counts over the whole run, warmup included. This count is what the child reports as
            // "jobs".
            ++jobs;
            iface->work (
                handle,
                [] (LV2_Worker_Respond_Handle h, uint32_t size, const void* data)
                { return append (static_cast<Worker*> (h)->responses, size, data); },
                this, (uint32_t) r.size (), r.data ());
        }

        requests.clear ();

        if (iface->work_response != nullptr)
            for (const auto& r : responses)
                iface->work_response (handle, (uint32_t) r.size (), r.data ());

        responses.clear ();

        if (iface->end_run != nullptr)
            iface->end_run (handle);
    }

    long jobs = 0;

private:
    using Queue = std::vector<std::vector<uint8_t>>;

    // Copies size bytes from data and always reports success, so the plug-in never sees a full
    // queue.
    static LV2_Worker_Status append (Queue& queue, uint32_t size, const void* data)
    {
        const auto* bytes = static_cast<const uint8_t*> (data);
        queue.emplace_back (bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    Queue requests, responses;
    LV2_Handle handle = nullptr;
    const LV2_Worker_Interface* iface = nullptr;
};

// ---- One plug-in, one scenario ------------------------------------------------

double threadSeconds ()
{
    // Only the calling thread's CPU time: time spent waiting or preempted is not counted, and
    // neither is any thread the plug-in starts itself.
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

struct Measurement
{
    // Seconds of timed audio per CPU second. For example, 20 s of audio in 0.4 s of CPU gives 50.
    double realtimeFactor = 0.0;
    // Mean power in dB. Once run() sets it, silence comes out near -300 dB because of the 1e-30
    // floor, not as -infinity.
    double levelDb = -INFINITY;
    long workerJobs = 0;
    std::string uri;
};

// The notes: a chord held on both manuals from the start, and every quarter
// second a short note on the upper manual, 0.2 s long, walking up an octave.
struct NoteScript
{
    // frame counts from the start of the warmup. run() turns it into an offset inside the block.
    struct Message
    {
        int64_t frame;
        uint8_t bytes[3];
    };

    // At 48000 Hz, step is 12000 frames and length 9600. Short notes start at 12000, 24000 … and k
    // % 12 walks them through 73 … 83, then 72. Note-ons stop before warmup plus timed length.
    explicit NoteScript (double rate, double seconds)
    {
        // Note-ons on channel 1 (0x90), and on channel 2 (0x91) below. They are never released, so
        // the chord sounds for the whole run.
        for (int note : { 60, 64, 67, 71 })
            add (0, 0x90, note, 90);

        for (int note : { 48, 55 })
            add (0, 0x91, note, 90);

        const auto step = (int64_t) (0.25 * rate), length = (int64_t) (0.2 * rate);

        for (int64_t k = 1; k * step < (int64_t) (seconds * rate); ++k)
        {
            const int note = 72 + (int) (k % 12);
            add (k * step, 0x90, note, 100);
            add (k * step + length, 0x80, note, 0);
        }

        // run() consumes messages with one forward-only cursor, so they must be in frame order.
        // The stable sort keeps events with equal frames in the order they were added.
        std::stable_sort (
            messages.begin (), messages.end (), [] (const Message& a, const Message& b) { return a.frame < b.frame; });
    }

    void add (int64_t frame, int status, int data1, int data2)
    {
        messages.push_back ({ frame, { (uint8_t) status, (uint8_t) data1, (uint8_t) data2 } });
    }

    std::vector<Message> messages;
};

class Host
{
public:
    // lilv_world_load_all searches LV2_PATH, which the parent sets per child, so the world holds
    // only the linked bundle.
    Host (const Options& o)
        : options (o)
    {
        world = lilv_world_new ();
        lilv_world_load_all (world);
    }

    // The instance was activated in instantiate, so it is deactivated before being freed. Nodes
    // are freed before the world they were made in.
    ~Host ()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }

        for (auto* node : nodes)
            lilv_node_free (node);

        lilv_world_free (world);
    }

    // Each block gets a fresh input sequence: settings on the first block only, then the MIDI
    // events due in it. The host then resets output buffers, runs the plug-in and does any worker
    // jobs, all inside the timed span once warmup ends.
    Measurement run (const Scenario& scenario)
    {
        // Exits the process unless exactly one plug-in is found.
        const LilvPlugin* plugin = onlyPlugin ();
        Measurement m;
        m.uri = lilv_node_as_uri (lilv_plugin_get_uri (plugin));
        const bool isPeer = m.uri == peerUri;

        instantiate (plugin);

        const NoteScript notes (options.rate, options.warmupSeconds + options.seconds);
        // Rounded up to whole blocks. With 3 s at 48000 Hz and blocks of 512, 144000 / 512 =
        // 281.25 gives 282; 20 s gives exactly 1875.
        const int64_t warmupBlocks = (int64_t) std::ceil (options.warmupSeconds * options.rate / options.block);
        const int64_t timedBlocks = (int64_t) std::ceil (options.seconds * options.rate / options.block);
        size_t next = 0;
        double start = 0.0, sumSquares = 0.0, levelSamples = 0.0;
        constexpr int64_t levelEvery = 32;
        // If fopen fails, dump stays null and nothing is written, without a message.
        FILE* dump = options.dump.empty () ? nullptr : std::fopen (options.dump.c_str (), "wb");

        for (int64_t b = 0; b < warmupBlocks + timedBlocks; ++b)
        {
            // Read at the top of the first timed block. With zero warmup that is block 0, so
            // sending the settings is timed too.
            if (b == warmupBlocks)
                start = threadSeconds ();

            const int64_t first = b * options.block;
            // Rewinds the forge to the start of the input buffer, so each block's events replace
            // the last block's rather than pile up.
            beginSequence ();

            if (b == 0)
                sendSettings (scenario, isPeer);

            // Sends only events before the block's end. Since the cursor never goes back, each
            // offset lies in 0 … block-1; events past the last block are never sent.
            for (; next < notes.messages.size () && notes.messages[next].frame < first + options.block; ++next)
                midi (notes.messages[next].frame - first, notes.messages[next].bytes, 3);

            // Must come before run: each block, the plug-in overwrites an output's size with what
            // it wrote.
            resetOutputs ();
            lilv_instance_run (instance, (uint32_t) options.block);
            worker.afterRun ();

            // Samples timed blocks 0, 32, 64 …. With 1875 timed blocks that is 59 blocks, up to
            // 1856.
            if (b >= warmupBlocks)
            {
                // The level from one block in 32, to keep the host's own work small.
                if ((b - warmupBlocks) % levelEvery == 0)
                {
                    for (const auto& out : audioOutputs)
                        for (float x : out)
                            sumSquares += (double) x * x;

                    // Counts every sample of every audio or CV output, so the level is the mean
                    // power across all of them.
                    levelSamples += (double) options.block * (double) audioOutputs.size ();
                }

                // The dump is written inside the timed span, so its cost counts against the
                // real-time factor.
                if (dump != nullptr)
                    for (int i = 0; i < options.block; ++i)
                        for (const auto& out : audioOutputs)
                            std::fwrite (&out[(size_t) i], sizeof (float), 1, dump);
            }
        }

        if (dump != nullptr)
            std::fclose (dump);

        const double cpu = threadSeconds () - start;
        // Example: 1875 × 512 / 48000 = 20 s of audio over 0.4 s of CPU gives 50.
        m.realtimeFactor = (double) (timedBlocks * options.block) / options.rate / cpu;
        // The max with 1 keeps the division finite if no block was sampled.
        m.levelDb = 10.0 * std::log10 (sumSquares / std::max (levelSamples, 1.0) + 1e-30);
        m.workerJobs = worker.jobs;
        return m;
    }

private:
    // Takes ownership: the destructor frees every node passed through here.
    LilvNode* node (LilvNode* n)
    {
        nodes.push_back (n);
        return n;
    }

    LilvNode* uri (const char* u) { return node (lilv_new_uri (world, u)); }

    const LilvPlugin* onlyPlugin ()
    {
        const LilvPlugins* plugins = lilv_world_get_all_plugins (world);

        if (lilv_plugins_size (plugins) != 1)
            fail ("LV2_PATH should name a folder holding exactly the bundle under test; lilv finds "
                + std::to_string (lilv_plugins_size (plugins)) + " plug-ins");

        return lilv_plugins_get (plugins, lilv_plugins_begin (plugins));
    }

    // Order matters: options and features are built, required features are checked, then the
    // plug-in is instantiated, its ports connected, the worker bound and the instance activated,
    // then the forge is set up. The option values are members because the option list points at
    // them for the instance's lifetime.
    void instantiate (const LilvPlugin* plugin)
    {
        // Options: the fixed block size and the rate, as JUCE's LV2 client needs.
        blockLength = options.block;
        // Tells the plug-in how large each atom buffer is: atomBytes, the size connectPorts gives
        // every atom port.
        sequenceSize = (int32_t) atomBytes;
        sampleRateValue = (float) options.rate;
        const LV2_URID intType = urids.map (LV2_ATOM__Int), floatType = urids.map (LV2_ATOM__Float);
        // The entry of zeros at the end terminates the list.
        optionList = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType,
                &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType,
                &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType,
                &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType,
                &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType,
                &sampleRateValue },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };

        // The three block-length features carry no data; offering them is the whole message.
        features = {
            { LV2_URID__map, &urids.mapFeature },
            { LV2_URID__unmap, &urids.unmapFeature },
            { LV2_OPTIONS__options, optionList.data () },
            { LV2_BUF_SIZE__boundedBlockLength, nullptr },
            { LV2_BUF_SIZE__fixedBlockLength, nullptr },
            { LV2_BUF_SIZE__powerOf2BlockLength, nullptr },
            { LV2_WORKER__schedule, &worker.scheduleFeature },
        };

        // featurePointers points into features, so features must not change size afterwards. The
        // null entry ends the array lilv passes on.
        for (auto& f : features)
            featurePointers.push_back (&f);

        featurePointers.push_back (nullptr);

        // Any required feature not offered here ends the run with a message naming it, before
        // instantiation is tried.
        LilvNodes* required = lilv_plugin_get_required_features (plugin);

        LILV_FOREACH (nodes, i, required)
        {
            const std::string needed = lilv_node_as_uri (lilv_nodes_get (required, i));
            const bool offered = std::any_of (
                features.begin (), features.end (), [&] (const LV2_Feature& f) { return needed == f.URI; });

            if (!offered)
                fail ("the plug-in needs " + needed + ", which this host does not offer");
        }

        lilv_nodes_free (required);

        instance = lilv_plugin_instantiate (plugin, options.rate, featurePointers.data ());

        if (instance == nullptr)
            fail ("the plug-in did not instantiate");

        // Comes after instantiation because ports are connected on the instance.
        connectPorts (plugin);

        // Bound only if the plug-in offers the worker interface. Otherwise scheduled work is never
        // run.
        if (const auto* w = static_cast<const LV2_Worker_Interface*> (
                lilv_instance_get_extension_data (instance, LV2_WORKER__interface)))
            worker.bind (lilv_instance_get_handle (instance), w);

        lilv_instance_activate (instance);

        lv2_atom_forge_init (&forge, &urids.mapFeature);
        patchSet = urids.map (LV2_PATCH__Set);
        patchProperty = urids.map (LV2_PATCH__property);
        patchValue = urids.map (LV2_PATCH__value);
        midiEvent = urids.map (LV2_MIDI__MidiEvent);
        chunkType = urids.map (LV2_ATOM__Chunk);
        findParameters (plugin);
    }

    // The reserve calls keep the outer vectors from reallocating while ports are connected.
    // controls is sized once and indexed by port number, so every address handed to the plug-in
    // stays fixed.
    void connectPorts (const LilvPlugin* plugin)
    {
        LilvNode* audio = uri (LV2_CORE__AudioPort);
        LilvNode* control = uri (LV2_CORE__ControlPort);
        LilvNode* atom = uri (LV2_ATOM__AtomPort);
        LilvNode* input = uri (LV2_CORE__InputPort);
        LilvNode* cv = uri (LV2_CORE__CVPort);
        const uint32_t count = lilv_plugin_get_num_ports (plugin);
        std::vector<float> minimum (count), maximum (count), defaults (count);
        lilv_plugin_get_port_ranges_float (plugin, minimum.data (), maximum.data (), defaults.data ());
        controls.assign (count, 0.0f);
        audioOutputs.reserve (count);
        audioInputs.reserve (count);
        atomBuffers.reserve (count);

        for (uint32_t p = 0; p < count; ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
            const bool isInput = lilv_port_is_a (plugin, port, input);
            void* data = nullptr;

            // CV ports get audio-sized buffers and join the audio lists, so a CV output also feeds
            // the level and the dump.
            if (lilv_port_is_a (plugin, port, audio) || lilv_port_is_a (plugin, port, cv))
            {
                auto& buffers = isInput ? audioInputs : audioOutputs;
                buffers.emplace_back ((size_t) options.block, 0.0f);
                data = buffers.back ().data ();
            }
            else if (lilv_port_is_a (plugin, port, control))
            {
                // Every control at its default (the enable switch of a JUCE
                // plug-in is on by default).
                controls[p] = std::isnan (defaults[p]) ? 0.0f : defaults[p];
                data = &controls[p];
            }
            else if (lilv_port_is_a (plugin, port, atom))
            {
                // A vector of uint64_t keeps the atom header 8-byte aligned; 1 MB is 131072 words.
                atomBuffers.emplace_back (atomBytes / sizeof (uint64_t), 0);
                auto* buffer = reinterpret_cast<LV2_Atom*> (atomBuffers.back ().data ());

                if (isInput)
                {
                    // All MIDI and patch:Set messages go to a single input sequence, so a second
                    // atom input is refused.
                    if (sequenceIn != nullptr)
                        fail ("more than one atom input");

                    sequenceIn = buffer;
                }
                else
                {
                    atomOutputs.push_back (buffer);
                }

                data = buffer;
            }
            else
            {
                // Any port that is not audio, CV, control or atom ends the run.
                fail ("port " + std::to_string (p) + " is of a kind this host does not know");
            }

            lilv_instance_connect_port (instance, p, data);
        }

        if (sequenceIn == nullptr)
            fail ("the plug-in has no atom input for MIDI");
    }

    // The parameters a JUCE plug-in takes by patch:Set, found by their ID at
    // the end of the parameter's URI.
    void findParameters (const LilvPlugin* plugin)
    {
        // Collects the objects of patch:writable. A URI ending in "#rotaryModel" or "/rotaryModel"
        // is stored under "rotaryModel"; if two URIs end the same way, the later one wins.
        LilvNodes* writable = lilv_plugin_get_value (plugin, uri (LV2_PATCH__writable));

        LILV_FOREACH (nodes, i, writable)
        {
            const std::string u = lilv_node_as_uri (lilv_nodes_get (writable, i));
            const auto cut = u.find_last_of (":#/");

            if (cut != std::string::npos)
                parameterUrids[u.substr (cut + 1)] = urids.map (u.c_str ());
        }

        lilv_nodes_free (writable);
    }

    void beginSequence ()
    {
        // The forge may fill the whole input buffer. Unit 0 means event times are in frames.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (sequenceIn), atomBytes);
        // The sequence frame is left open. Each write grows the sequence's size, and the next
        // beginSequence starts over.
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    }

    // Events in a sequence must not go back in time. Settings at frame 0 come first because run()
    // sends them before the notes.
    void midi (int64_t frame, const uint8_t* bytes, uint32_t size)
    {
        lv2_atom_forge_frame_time (&forge, frame);
        lv2_atom_forge_atom (&forge, size, midiEvent);
        lv2_atom_forge_write (&forge, bytes, size);
    }

    void sendSettings (const Scenario& scenario, bool isPeer)
    {
        // The peer gets its controllers in listed order, and nothing else.
        if (isPeer)
        {
            for (const auto& c : scenario.peerControllers)
            {
                const uint8_t bytes[3] { 0xb0, c.number, c.value };
                midi (0, bytes, 3);
            }

            return;
        }

        // Each parameter becomes a patch:Set object at frame 0, with its URID as property and a
        // float as value. An unknown id ends the run before the plug-in processes anything.
        for (const auto& p : scenario.parameters)
        {
            const auto found = parameterUrids.find (p.id);

            if (found == parameterUrids.end ())
                fail (std::string ("the plug-in has no writable parameter ") + p.id);

            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, patchSet);
            lv2_atom_forge_key (&forge, patchProperty);
            lv2_atom_forge_urid (&forge, found->second);
            lv2_atom_forge_key (&forge, patchValue);
            lv2_atom_forge_float (&forge, p.value);
            lv2_atom_forge_pop (&forge, &object);
        }
    }

    // Output sequences get the whole buffer to write into, each block.
    void resetOutputs ()
    {
        // Tells the plug-in how much it may write: a Chunk spanning the buffer minus its header,
        // 1048576 - 8 bytes.
        for (auto* out : atomOutputs)
        {
            out->type = chunkType;
            out->size = (uint32_t) (atomBytes - sizeof (LV2_Atom));
        }
    }

    // Exit status 1 is what measureInChild reads as a failed child. std::exit runs no destructors
    // of locals.
    [[noreturn]] static void fail (const std::string& why)
    {
        std::fprintf (stderr, "quarbell_lv2_bench: %s\n", why.c_str ());
        std::exit (1);
    }

    // The peer asks for 256 kB on its output; give every atom port 1 MB.
    static constexpr size_t atomBytes = 1 << 20;

    // A reference: the Options must outlive the Host.
    const Options& options;
    LilvWorld* world = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<LilvNode*> nodes;
    UridMap urids;
    Worker worker;

    int32_t blockLength = 0, sequenceSize = 0;
    float sampleRateValue = 0.0f;
    std::vector<LV2_Options_Option> optionList;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featurePointers;

    std::vector<float> controls;
    std::vector<std::vector<float>> audioInputs, audioOutputs;
    std::vector<std::vector<uint64_t>> atomBuffers;
    LV2_Atom* sequenceIn = nullptr;
    std::vector<LV2_Atom*> atomOutputs;
    std::map<std::string, LV2_URID> parameterUrids;

    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequenceFrame {};
    LV2_URID patchSet = 0, patchProperty = 0, patchValue = 0, midiEvent = 0, chunkType = 0;
};

// ---- The interleaved comparison -------------------------------------------------

std::string absolutePath (const std::string& path)
{
    // realpath resolves relative parts and links. A path that does not exist ends the program with
    // status 2.
    char resolved[PATH_MAX];

    if (realpath (path.c_str (), resolved) == nullptr)
    {
        std::fprintf (stderr, "quarbell_lv2_bench: no bundle at %s\n", path.c_str ());
        std::exit (2);
    }

    return resolved;
}

// A folder holding only a link to the bundle, to name in LV2_PATH.
class LonelyBundle
{
public:
    // The link gets ".lv2" appended when its target's name lacks it, so a bundle folder named
    // "foo" is linked as "foo.lv2".
    explicit LonelyBundle (const std::string& bundle)
    {
        char pattern[] = "/tmp/quarbell-lv2-bench-XXXXXX";

        if (mkdtemp (pattern) == nullptr)
        {
            std::perror ("mkdtemp");
            std::exit (2);
        }

        folder = pattern;
        const std::string resolved = absolutePath (bundle);
        std::string name = resolved.substr (resolved.find_last_of ('/') + 1);

        if (name.size () < 4 || name.compare (name.size () - 4, 4, ".lv2") != 0)
            name += ".lv2";

        link = folder + "/" + name;

        if (symlink (resolved.c_str (), link.c_str ()) != 0)
        {
            std::perror ("symlink");
            std::exit (2);
        }
    }

    // Removes the link first, because rmdir succeeds only on an empty folder.
    ~LonelyBundle ()
    {
        unlink (link.c_str ());
        rmdir (folder.c_str ());
    }

    std::string folder, link;
};

// Runs one measurement in a child process with LV2_PATH set to the folder.
bool measureInChild (const Options& o, const std::string& lv2Path, const Scenario& s, Measurement& m)
{
    // The child's stdout goes into a pipe. The parent reads until end of file, then waits, then
    // parses the one line the child's main prints.
    int pipeEnds[2];

    if (pipe (pipeEnds) != 0)
        return false;

    const pid_t pid = fork ();

    // The child re-executes this binary, so each measurement starts in a fresh process whose lilv
    // world sees only LV2_PATH. _exit(127) is reached only if execl fails, and the parent then
    // sees a nonzero status.
    if (pid == 0)
    {
        dup2 (pipeEnds[1], STDOUT_FILENO);
        close (pipeEnds[0]);
        close (pipeEnds[1]);
        setenv ("LV2_PATH", lv2Path.c_str (), 1);
        const std::string rate = std::to_string (o.rate), block = std::to_string (o.block);
        const std::string warmup = std::to_string (o.warmupSeconds), seconds = std::to_string (o.seconds);
        execl ("/proc/self/exe", "quarbell_lv2_bench", "--child", "--scenario", s.name, "--rate", rate.c_str (),
            "--block", block.c_str (), "--warmup", warmup.c_str (), "--seconds", seconds.c_str (), (char*) nullptr);
        _exit (127);
    }

    close (pipeEnds[1]);
    std::string text;
    char buffer[512];
    ssize_t got;

    // Reads until end of file or an error. stderr is not captured, so a child's failure message
    // goes straight to the terminal.
    while ((got = read (pipeEnds[0], buffer, sizeof buffer)) > 0)
        text.append (buffer, (size_t) got);

    close (pipeEnds[0]);
    int status = 0;
    waitpid (pid, &status, 0);

    // A child killed by a signal or exiting nonzero counts as a failure, and compare() stops
    // there.
    if (!WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return false;

    char uriText[512] {};
    long jobs = 0;

    // The format must match main's printf: all four fields must parse. %511s stops at whitespace.
    if (std::sscanf (
            text.c_str (), "rtf %lf level %lf jobs %ld uri %511s", &m.realtimeFactor, &m.levelDb, &jobs, uriText)
        != 4)
        return false;

    m.workerJobs = jobs;
    m.uri = uriText;
    return true;
}

// Takes a copy, so the caller's data keeps its order. {3, 1, 2} gives 2, {4, 1, 3, 2} gives 2.5,
// and an empty list gives 0.
double median (std::vector<double> v)
{
    std::sort (v.begin (), v.end ());
    const size_t n = v.size ();
    return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
}

// In each round, every selected scenario runs ours then the peer back to back in separate
// children, so slow drift in the machine affects both alike. Medians over rounds are printed.
// Levels come from the last round only.
int compare (const Options& o)
{
    LonelyBundle ours (o.bundle);
    std::unique_ptr<LonelyBundle> peer;

    if (!o.peer.empty ())
        peer = std::make_unique<LonelyBundle> (o.peer);

    cpu_set_t cpus;
    CPU_ZERO (&cpus);

    // Only prints a note: the benchmark runs whatever the affinity.
    if (sched_getaffinity (0, sizeof cpus, &cpus) == 0 && CPU_COUNT (&cpus) != 1)
        std::printf ("note: not pinned to one core (run it under taskset -c 1)\n");

    std::printf ("hosted LV2 benchmark: %.0f Hz, blocks of %d, %.0f s timed after %.0f s, %d rounds interleaved, "
                 "medians\n",
        o.rate, o.block, o.seconds, o.warmupSeconds, o.rounds);
    std::printf ("  bundle: %s\n", absolutePath (o.bundle).c_str ());

    if (peer != nullptr)
        std::printf ("  peer:   %s\n", absolutePath (o.peer).c_str ());

    std::fflush (stdout);

    struct Row
    {
        std::vector<double> ours, peer, ratio;
        double oursLevel = 0.0, peerLevel = 0.0;
    };

    // Indexed like scenarios(). Rows skipped by --scenario stay empty and are not printed.
    std::vector<Row> rows (scenarios ().size ());
    std::string oursUri, peerUriSeen;

    for (int round = 0; round < o.rounds; ++round)
    {
        for (size_t s = 0; s < scenarios ().size (); ++s)
        {
            const Scenario& scenario = scenarios ()[s];

            if (!o.scenario.empty () && o.scenario != scenario.name)
                continue;

            Measurement a, b;

            if (!measureInChild (o, ours.folder, scenario, a))
            {
                std::fprintf (stderr, "quarbell_lv2_bench: the bundle under test failed (%s)\n", scenario.name);
                return 1;
            }

            rows[s].ours.push_back (a.realtimeFactor);
            rows[s].oursLevel = a.levelDb;
            oursUri = a.uri;

            if (peer != nullptr)
            {
                if (!measureInChild (o, peer->folder, scenario, b))
                {
                    std::fprintf (stderr, "quarbell_lv2_bench: the peer failed (%s)\n", scenario.name);
                    return 1;
                }

                rows[s].peer.push_back (b.realtimeFactor);
                // The ratio is taken per round and its median printed, not the ratio of the
                // medians. For example, 50 over 25 prints 2.00x.
                rows[s].ratio.push_back (a.realtimeFactor / b.realtimeFactor);
                rows[s].peerLevel = b.levelDb;
                peerUriSeen = b.uri;
            }
        }
    }

    std::printf ("  plug-in: %s%s%s\n\n", oursUri.c_str (), peer != nullptr ? ", peer: " : "", peerUriSeen.c_str ());
    std::printf ("%-26s %12s %12s %8s %10s %10s\n", "scenario", "ours RTF", "peer RTF", "ratio", "ours dB", "peer dB");

    for (size_t s = 0; s < scenarios ().size (); ++s)
    {
        const Row& r = rows[s];

        if (r.ours.empty ())
            continue;

        if (peer != nullptr)
            std::printf ("%-26s %12.1f %12.1f %7.2fx %10.1f %10.1f\n", scenarios ()[s].title, median (r.ours),
                median (r.peer), median (r.ratio), r.oursLevel, r.peerLevel);
        else
            std::printf (
                "%-26s %12.1f %12s %8s %10.1f\n", scenarios ()[s].title, median (r.ours), "-", "-", r.oursLevel);
    }

    std::printf ("\nratio: median over the rounds of ours / peer, each round measured back to back.\n");
    return 0;
}

void usage ()
{
    std::fprintf (stderr,
        "usage: quarbell_lv2_bench --bundle PATH.lv2 [--peer PATH] [--rounds N] [--seconds S] [--warmup S]\n"
        "                          [--scenario defaults|classic|studio] [--rate HZ] [--block N]\n"
        "       quarbell_lv2_bench --child --scenario NAME [--dump FILE]\n"
        "           one run of the only plug-in LV2_PATH names; FILE gets its timed output as float32\n");
}

// An unknown flag, or a flag needing a value in last place, fails. atoi and atof give 0 on text
// that is not a number, which the final check rejects for rounds, seconds, rate and block.
bool parse (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;

        if (a == "--child")
            o.child = true;
        else if (a == "--bundle" && hasValue)
            o.bundle = argv[++i];
        else if (a == "--dump" && hasValue)
            o.dump = argv[++i];
        else if (a == "--peer" && hasValue)
            o.peer = argv[++i];
        else if (a == "--scenario" && hasValue)
            o.scenario = argv[++i];
        else if (a == "--rounds" && hasValue)
            o.rounds = std::atoi (argv[++i]);
        else if (a == "--seconds" && hasValue)
            o.seconds = std::atof (argv[++i]);
        else if (a == "--warmup" && hasValue)
            o.warmupSeconds = std::atof (argv[++i]);
        else if (a == "--rate" && hasValue)
            o.rate = std::atof (argv[++i]);
        else if (a == "--block" && hasValue)
            o.block = std::atoi (argv[++i]);
        else
            return false;
    }

    if (!o.scenario.empty () && findScenario (o.scenario) == nullptr)
        return false;

    // A child needs a scenario; the parent needs a bundle. Zero warmup is allowed.
    return o.rounds > 0 && o.seconds > 0.0 && o.warmupSeconds >= 0.0 && o.rate > 0.0 && o.block > 0
        && (o.child ? !o.scenario.empty () : !o.bundle.empty ());
}
} // namespace

// Exits 2 on a usage error. The parent returns compare()'s status; a child runs one Host and
// prints the line measureInChild parses.
int main (int argc, char** argv)
{
    Options o;

    if (!parse (argc, argv, o))
    {
        usage ();
        return 2;
    }

    if (!o.child)
        return compare (o);

    Host host (o);
    // Never null: parse() rejected unknown names and requires a scenario in a child.
    const Measurement m = host.run (*findScenario (o.scenario));
    // In a child, stdout is the pipe, and this line is all the parent reads.
    std::printf ("rtf %.6f level %.2f jobs %ld uri %s\n", m.realtimeFactor, m.levelDb, m.workerJobs, m.uri.c_str ());
    return 0;
}
