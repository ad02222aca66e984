#pragma once

#include "Parameters.h"

#include <array>

namespace quarbell
{

// The parameters without a plug-in around them: each value kept as the
// plug-in's parameter objects keep it (a value set in its own range goes
// through the normalised value and back), so that normalised values, saved
// settings and what the organ hears match the plug-in's to the bit. Used by
// the renderer and the tests.
class ParameterValues
{
public:
    ParameterValues ();

    float normalisedValue (int index) const;
    void setNormalisedValue (int index, float value);

    // Sets a value given in the parameter's own range, as a host or editor
    // would through the normalised setter.
    void setPlainValue (int index, float value);

    // A value in its own range, as the organ reads it (a switch 0 or 1).
    float plainValue (int index) const;

    void set (ParameterId id, float valueInOwnRange) { setPlainValue (indexOf (id), valueInOwnRange); }
    float get (ParameterId id) const { return plainValue (indexOf (id)); }

    // Every value as the organ reads it.
    OrganSettings organSettings () const;

private:
    // A float keeps its value in range, a whole number its rounded value in
    // range, a switch its normalised value.
    std::array<float, parameterTable.size ()> stored {};
};

// What a parameter reads after being set to a value in its own range: the
// value as it comes back through the normalised form the parameter objects
// store (a switch 0 or 1, a whole number rounded, a float to the nearest
// value that form can hold).
float asStoredValue (ParameterId id, float valueInOwnRange) noexcept;
// The same for a parameter described by its table entry (the effect's own).
float asStoredValue (const ParameterInfo& info, float valueInOwnRange) noexcept;

} // namespace quarbell
