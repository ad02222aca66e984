#pragma once

#include "SettingsBlob.h"

#include <Parameters.h>

#include <array>

namespace quarbell
{

// The parameters without a plug-in around them: each value kept as the
// plug-in's parameter objects keep it, so that normalised values, saved
// settings and what the organ hears match the plug-in's to the bit. Used by
// the renderer.
class ParameterValues : public SettingsParameters
{
public:
    ParameterValues ();

    int count () const override { return numParameters; }
    juce::String idAt (int index) const override { return parameterTable[(std::size_t) index].id; }
    float normalisedValue (int index) const override;
    void setNormalisedValue (int index, float value) override;

    // Sets a value given in the parameter's own range, as a host or editor
    // would through the normalised setter.
    void setPlainValue (int index, float value);

    // A value in its own range, as the organ reads it (a switch 0 or 1).
    float plainValue (int index) const;

    // Every value as the organ reads it.
    OrganSettings organSettings () const;

private:
    // A float keeps its value in range, a whole number its rounded value in
    // range, a switch its normalised value.
    std::array<float, parameterTable.size ()> stored {};
};

} // namespace quarbell
