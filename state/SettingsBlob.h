#pragma once

#include <ParameterValues.h>
#include <midi/ControllerMap.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>

namespace quarbell
{

// What the settings read and write of a set of parameters: their IDs and
// their normalised (0 to 1) values as a host sees them. Parameters without an
// ID are left out of the settings.
class SettingsParameters
{
public:
    virtual ~SettingsParameters () = default;
    virtual int count () const = 0;
    virtual juce::String idAt (int index) const = 0;
    virtual float normalisedValue (int index) const = 0;
    // Silent: the state restore and the presets tell no one.
    virtual void setNormalisedValue (int index, float value) = 0;
};

// The settings' view of a plain parameter store.
class ParameterValuesSettings : public SettingsParameters
{
public:
    explicit ParameterValuesSettings (ParameterValues& store)
        : values (store)
    {
    }

    int count () const override { return numParameters; }
    juce::String idAt (int index) const override { return parameterTable[(std::size_t) index].id; }
    float normalisedValue (int index) const override { return values.normalisedValue (index); }
    void setNormalisedValue (int index, float value) override { values.setNormalisedValue (index, value); }

private:
    ParameterValues& values;
};

constexpr const char* settingsTag = "QUARBELLSETTINGS";

// "VC2!" read as a little-endian 32-bit word.
constexpr std::uint32_t settingsMagic = 0x21324356;

// Refuse texts with more markup than a settings document could ever need: the
// XML reader recurses once per nested element.
constexpr int maxSettingsMarkup = 256;

// A normalised value as the settings text spells it ("0.0", "0.625",
// "0.4699999988079071", "1.23456789012346e-6").
std::string formatSettingsValue (double value);

// Leading white space, sign, digits, point and exponent; anything else reads as 0.
double parseSettingsValue (const char* text);

// The controller map's attribute. It follows the parameters' and is written
// only for a map other than the standard one, so a default instance saves
// the same bytes as before maps existed.
constexpr const char* controllersAttribute = "controllers";

// The settings element on one line, one attribute per parameter with an ID,
// then the controller map's when given and not standard.
std::string settingsElementText (const SettingsParameters& parameters, const ControllerMap* controllers = nullptr);

// Replaces the block's contents with the settings blob of the current values.
void writeSettingsBlob (
    const SettingsParameters& parameters, juce::MemoryBlock& destination, const ControllerMap* controllers = nullptr);

// The settings element inside a blob, or null when the blob is refused. Safe
// for any bytes: reads only [data, data + sizeInBytes).
std::unique_ptr<juce::XmlElement> parseSettingsBlob (const void* data, int sizeInBytes);

// Sets every parameter named by the element silently through its normalised
// setter; parameters without an attribute keep their value.
void applySettings (
    const juce::XmlElement& settings, SettingsParameters& parameters, const juce::String& excludedId = {});

// parseSettingsBlob, then applySettings. Returns whether the blob was applied.
// A given controller map is read from the blob, or made standard when the
// blob has none; a refused blob leaves it alone.
bool restoreSettingsBlob (
    SettingsParameters& parameters, const void* data, int sizeInBytes, ControllerMap* controllers = nullptr);

// Which parameters a preset's settings element names.
enum class PresetAttributes
{
    stored, // every value the preset stores: the 37 original parameters
    applied // only those applying it writes: what a host's preset file carries
};

// Factory preset k's settings element on one line, spelled as the saved
// state spells it, its attributes in parameter order; empty for an index
// outside the presets.
std::string factoryPresetElementText (int index, PresetAttributes attributes = PresetAttributes::stored);

// Applies factory preset k (0-based) silently through the parameters'
// normalised setters, leaving the split keyboard switch as it is. Returns
// false for an index outside the presets.
bool applyFactoryPreset (SettingsParameters& parameters, int index);

// Decodes UTF-8 up to the first zero byte; malformed sequences become U+FFFD.
std::string sanitiseUtf8 (const char* data, std::size_t size);

// The same for a plain parameter store.
inline void writeSettingsBlob (
    ParameterValues& values, juce::MemoryBlock& destination, const ControllerMap* controllers = nullptr)
{
    writeSettingsBlob (ParameterValuesSettings (values), destination, controllers);
}

inline bool restoreSettingsBlob (
    ParameterValues& values, const void* data, int sizeInBytes, ControllerMap* controllers = nullptr)
{
    ParameterValuesSettings view (values);
    return restoreSettingsBlob (view, data, sizeInBytes, controllers);
}

inline bool applyFactoryPreset (ParameterValues& values, int index)
{
    ParameterValuesSettings view (values);
    return applyFactoryPreset (view, index);
}

} // namespace quarbell
