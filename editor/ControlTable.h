#pragma once

#include <Parameters.h>

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quarbell::editor
{

// How a parameter is shown and worked.
enum class ControlKind
{
    drawbar, // upright, whole steps, pulled down
    lyingDrawbar, // a drawbar on its side, whole steps, pulled left
    fader, // a horizontal fader with ticks and captions
    knob, // a titled knob with ticks
    selector, // the vibrato selector's six positions
    rocker, // a rocker or lamp switch: the drawing picks by parameter
    expressionBar // a bar showing the swell pedal
};

// One control of the window: its parameter, its kind and its place at 100 %.
struct ControlPlace
{
    ParameterId id;
    ControlKind kind;
    juce::Rectangle<int> bounds;
};

// The window's size at 100 %: the picture and controls above, the preset
// menu in the strip along the bottom.
constexpr int windowWidth = 925;
constexpr int windowHeight = 510;
constexpr int presetStripTop = 484;

// Every control of the window, the original ones first in parameter order.
const std::vector<ControlPlace>& controlTable ();

// The entry of a parameter, or null when it has no control.
const ControlPlace* controlPlaceOf (ParameterId id);

} // namespace quarbell::editor
