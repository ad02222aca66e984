#include "midi/ControllerMapFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace quarbell
{

namespace
{
constexpr std::size_t maxLineLength = 1000;

ControllerMapFileResult refusal (int line, const std::string& what)
{
    return { false, line, line > 0 ? "line " + std::to_string (line) + ": " + what : what };
}

bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Text: no control characters but tab and carriage return, and well-formed UTF-8.
bool isText (std::string_view line) noexcept
{
    for (std::size_t i = 0; i < line.size ();)
    {
        const auto c = static_cast<unsigned char> (line[i]);

        if (c < 0x80)
        {
            if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7f)
                return false;

            ++i;
            continue;
        }

        const int more = c >= 0xf0 && c < 0xf5 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 && c < 0xe0 ? 1 : -1;

        if (more < 0 || i + static_cast<std::size_t> (more) >= line.size ())
            return false;

        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char> (line[i + static_cast<std::size_t> (k)]) & 0xc0) != 0x80)
                return false;

        i += static_cast<std::size_t> (more) + 1;
    }

    return true;
}

std::vector<std::string_view> wordsOf (std::string_view line)
{
    std::vector<std::string_view> words;

    for (std::size_t i = 0; i < line.size ();)
    {
        while (i < line.size () && isBlank (line[i]))
            ++i;

        const auto start = i;

        while (i < line.size () && !isBlank (line[i]))
            ++i;

        if (i > start)
            words.push_back (line.substr (start, i - start));
    }

    return words;
}

std::string quoted (std::string_view word)
{
    constexpr std::size_t shown = 40;
    return "\"" + std::string (word.substr (0, shown)) + (word.size () > shown ? "...\"" : "\"");
}

std::string channelText (int channel)
{
    return channel == ControllerEntry::anyChannel ? "any channel" : "channel " + std::to_string (channel);
}

const char* reservedMeaning (int controller) noexcept
{
    switch (controller)
    {
        case midi::bankSelect:
        case midi::bankSelectLsb:
            return "bank select";
        case midi::modulationWheel:
            return "the modulation wheel, which switches the rotor";
        case midi::sustainPedal:
            return "the sustain pedal, which switches the rotor";
        default:
            return "a channel mode message";
    }
}

std::string numberText (float value)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%g", static_cast<double> (value));
    return buffer;
}

// Why readControllerOption refused a word, as precisely as the word shows.
std::string optionProblem (std::string_view word, ParameterId id)
{
    const auto& info = parameterInfo (id);
    const auto bad = "bad option " + quoted (word);
    constexpr std::string_view range = "range=";

    if (word.substr (0, range.size ()) == range)
    {
        const auto value = word.substr (range.size ());
        const auto dots = value.find ("..");
        float ends[2] {};

        if (dots == std::string_view::npos || !readRangeNumber (value.substr (0, dots), ends[0])
            || !readRangeNumber (value.substr (dots + 2), ends[1]))
            return bad + " (range=FROM..TO, two numbers in the parameter's own units)";

        const auto limits
            = std::string (info.id) + "'s range, " + numberText (info.minimum) + " to " + numberText (info.maximum);
        const char* names[2] { "start", "end" };

        for (int k = 0; k < 2; ++k)
            if (ends[k] < info.minimum || ends[k] > info.maximum)
                return bad + ": its " + names[k] + " " + numberText (ends[k])
                    + (ends[k] > info.maximum ? " is above " : " is below ") + limits;
    }

    return bad + " (channel=1..16 or any, invert, range=FROM..TO within the parameter's range, mode=NAME)";
}

} // namespace

ControllerMapFileResult readControllerMapFile (std::string_view text, ControllerMap& map)
{
    if (text.size () > maxControllerMapFileBytes)
        return refusal (0,
            "too large for a controller map (" + std::to_string (text.size ()) + " bytes, at most "
                + std::to_string (maxControllerMapFileBytes) + ")");

    ControllerMap read;
    read.clear ();
    std::array<int, numParameters> lineOf {};
    int lineNumber = 0;

    for (std::size_t start = 0; start < text.size ();)
    {
        const auto end = std::min (text.find ('\n', start), text.size ());
        auto line = text.substr (start, end - start);
        start = end + 1;
        ++lineNumber;

        // A byte-order mark is allowed at the very start.
        if (lineNumber == 1 && line.substr (0, 3) == "\xef\xbb\xbf")
            line.remove_prefix (3);

        if (line.size () > maxLineLength)
            return refusal (lineNumber, "too long (" + std::to_string (line.size ()) + " characters)");

        if (!isText (line))
            return refusal (lineNumber, "not text: a controller map is a text file");

        line = line.substr (0, std::min (line.find ('#'), line.size ()));
        const auto words = wordsOf (line);

        if (words.empty ())
            continue;

        if (words.size () < 2)
            return refusal (lineNumber, "expected a controller and a parameter, as in \"12 drawbar0\"");

        ControllerEntry entry;
        const auto& number = words[0];
        const auto [numberEnd, error]
            = std::from_chars (number.data (), number.data () + number.size (), entry.controller);

        if (error != std::errc () || numberEnd != number.data () + number.size ())
            return refusal (lineNumber, quoted (number) + " is not a controller number");

        if (entry.controller < 0 || entry.controller >= midi::numControllers)
            return refusal (lineNumber, "controller " + std::string (number) + " is outside 0-127");

        if (!ControllerMap::isAssignable (entry.controller))
            return refusal (lineNumber,
                "controller " + std::to_string (entry.controller) + " is reserved for "
                    + reservedMeaning (entry.controller));

        const int parameter = words[1].size () < 64 ? parameterIndex (std::string (words[1]).c_str ()) : -1;

        if (parameter < 0)
            return refusal (lineNumber, "unknown parameter " + quoted (words[1]));

        const auto id = static_cast<ParameterId> (parameter);

        for (std::size_t w = 2; w < words.size (); ++w)
            if (!readControllerOption (words[w], id, entry))
                return refusal (lineNumber, optionProblem (words[w], id));

        if (lineOf[static_cast<std::size_t> (parameter)] > 0)
            return refusal (lineNumber,
                std::string (parameterTable[static_cast<std::size_t> (parameter)].id) + " is mapped already, on line "
                    + std::to_string (lineOf[static_cast<std::size_t> (parameter)]));

        for (int p = 0; p < numParameters; ++p)
        {
            const auto other = read.entryOf (static_cast<ParameterId> (p));
            const bool sameChannels = other.channel == ControllerEntry::anyChannel
                || entry.channel == ControllerEntry::anyChannel || other.channel == entry.channel;

            if (other.controller == entry.controller && sameChannels)
                return refusal (lineNumber,
                    "controller " + std::to_string (entry.controller) + " on " + channelText (entry.channel) + " moves "
                        + parameterTable[static_cast<std::size_t> (p)].id + " already, on line "
                        + std::to_string (lineOf[static_cast<std::size_t> (p)]));
        }

        read.assign (id, entry);
        lineOf[static_cast<std::size_t> (parameter)] = lineNumber;
    }

    map.copyFrom (read);
    return { true, 0, {} };
}

ControllerMapFileResult loadControllerMapFile (const std::string& path, ControllerMap& map)
{
    std::ifstream file (path, std::ios::binary);

    if (!file)
        return refusal (0, "cannot read " + path);

    file.seekg (0, std::ios::end);
    const auto size = file.tellg ();

    if (size < 0)
        return refusal (0, "cannot read " + path);

    if (static_cast<std::size_t> (size) > maxControllerMapFileBytes)
        return refusal (0,
            path + " is too large for a controller map (" + std::to_string (size) + " bytes, at most "
                + std::to_string (maxControllerMapFileBytes) + ")");

    std::string text (static_cast<std::size_t> (size), '\0');
    file.seekg (0);
    file.read (text.data (), size);

    if (!file)
        return refusal (0, "cannot read " + path);

    auto result = readControllerMapFile (text, map);

    if (!result.ok)
        result.message = path + ": " + result.message;

    return result;
}

std::string controllerMapFileText (const ControllerMap& map, std::string_view title)
{
    std::string text;

    if (!title.empty ())
        text += "# " + std::string (title) + "\n#\n";

    text += "# Quarbell controller map: one controller per line,\n"
            "#   CONTROLLER PARAMETER [channel=N|any] [invert] [range=FROM..TO] [mode=MODE]\n"
            "# MODE: absolute, relative-twos, relative-offset, relative-sign, toggle, momentary.\n"
            "# Drawbars: 0 is pulled out, 8 pushed in; controller 127 pulls them out.\n\n";

    struct Line
    {
        int controller, channel;
        std::string text;
    };

    std::vector<Line> lines;

    for (int p = 0; p < numParameters; ++p)
    {
        const auto entry = map.entryOf (static_cast<ParameterId> (p));

        if (!entry.isAssigned ())
            continue;

        std::string line = std::to_string (entry.controller) + ' ' + parameterTable[static_cast<std::size_t> (p)].id;

        if (entry.inverted)
            line += " invert";

        line += controllerOptionsText (entry, ' ');
        lines.push_back ({ entry.controller, entry.channel, line });
    }

    std::sort (lines.begin (), lines.end (),
        [] (const Line& a, const Line& b)
        { return a.controller != b.controller ? a.controller < b.controller : a.channel < b.channel; });

    for (const auto& line : lines)
        text += line.text + '\n';

    return text;
}

const ControllerProfile* findControllerProfile (std::string_view name) noexcept
{
    constexpr std::string_view extension = ".quarbellmap";

    for (int i = 0; i < numControllerProfiles (); ++i)
    {
        const auto& profile = controllerProfile (i);
        const std::string_view file = profile.fileName;
        const auto stem = file.substr (0, file.size () - extension.size ());

        if (name == file || name == stem || name == profile.name)
            return &profile;
    }

    return nullptr;
}

} // namespace quarbell
