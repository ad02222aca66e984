#include "ControlTable.h"

namespace quarbell::editor
{

namespace
{
using Id = ParameterId;
using Kind = ControlKind;

// The manuals' drawbars stand 32 pixels apart; the lower set starts 52
// pixels after the upper one.
juce::Rectangle<int> upperDrawbarPlace (int k)
{
    return { 160 + 32 * k, 25, 40, 180 };
}

juce::Rectangle<int> lowerDrawbarPlace (int k)
{
    return { 468 + 32 * k, 25, 40, 180 };
}

std::vector<ControlPlace> makeTable ()
{
    std::vector<ControlPlace> table;

    for (int k = 0; k < 9; ++k)
        table.push_back ({ upperDrawbar (k), Kind::drawbar, upperDrawbarPlace (k) });

    for (int k = 0; k < 9; ++k)
        table.push_back ({ lowerDrawbar (k), Kind::drawbar, lowerDrawbarPlace (k) });

    const ControlPlace rest[] {
        { Id::upperLowerBalance, Kind::fader, { 305, 400, 170, 70 } },
        { Id::leslieHQBass, Kind::fader, { 140, 320, 170, 70 } },
        { Id::leslieGain, Kind::fader, { 140, 400, 170, 70 } },
        { Id::leslieOnOff, Kind::rocker, { 0, 320, 150, 70 } },
        { Id::keyClickLevel, Kind::fader, { 305, 320, 170, 70 } },
        { Id::FastLeslie, Kind::rocker, { 0, 400, 150, 70 } },
        { Id::percussion, Kind::rocker, { 780, 50, 60, 70 } },
        { Id::percVol, Kind::rocker, { 840, 50, 60, 70 } },
        { Id::percSpeed, Kind::rocker, { 780, 140, 60, 70 } },
        { Id::percFreq, Kind::rocker, { 840, 140, 60, 70 } },
        { Id::splitkeyboard, Kind::rocker, { 800, 320, 100, 70 } },
        { Id::splitlearn, Kind::rocker, { 800, 400, 100, 70 } },
        { Id::vcUpOnOff, Kind::rocker, { 40, 50, 60, 70 } },
        { Id::vcDownOnOff, Kind::rocker, { 95, 50, 60, 70 } },
        { Id::vcMode, Kind::selector, { 28, 140, 110, 120 } },
        { Id::roomSize, Kind::knob, { 640, 320, 80, 80 } },
        { Id::reverbMix, Kind::knob, { 640, 400, 80, 80 } },
        { Id::leakageLevel, Kind::fader, { 470, 320, 170, 70 } },
        { Id::reverbAttenuation, Kind::knob, { 720, 400, 80, 80 } },

        // Later controls, in the free space between the original ones.
        // The pedal drawbars lie under the upper set, left of the name plate.
        { Id::pedaldrawbar0, Kind::lyingDrawbar, { 148, 210, 180, 34 } },
        { Id::pedaldrawbar1, Kind::lyingDrawbar, { 148, 248, 180, 34 } },
        // The cabinet's controls: two rockers under the percussion ones and
        // the mic angle beside them.
        { Id::rotaryModel, Kind::rocker, { 780, 213, 60, 70 } },
        { Id::rotaryStop, Kind::rocker, { 840, 213, 60, 70 } },
        { Id::micAngle, Kind::knob, { 704, 208, 74, 74 } },
        // Levels: the swell pedal's bar and the volume, between the
        // keyboard-mix fader and the reverb knobs.
        { Id::expression, Kind::expressionBar, { 488, 404, 26, 70 } },
        { Id::volume, Kind::knob, { 538, 402, 74, 74 } },
    };

    table.insert (table.end (), std::begin (rest), std::end (rest));
    return table;
}
} // namespace

const std::vector<ControlPlace>& controlTable ()
{
    static const auto table = makeTable ();
    return table;
}

const ControlPlace* controlPlaceOf (ParameterId id)
{
    for (const auto& place : controlTable ())
        if (place.id == id)
            return &place;

    return nullptr;
}

} // namespace quarbell::editor
