/*
 * Decodes eight embedded pictures, and optionally twice-size versions of them, through the image
 * cache into the GUI holder. The constructor loads plain source i into the i-th named image member
 * and sharp source i into the private array at the same index. atScale depends on that index
 * pairing: it finds which member a picture is by comparing pixel data, then returns the sharp
 * picture at the same index. The destructor releases every image.
 */
#include "GUI.h"

#include "BinaryData.h"

// The entry order must match both the declaration order of the image members and the plain array
// in atScale, because pictures are paired by index.
GUI::Sources GUI::embeddedSources ()
{
    return { { { BinaryData::resource_GUI_back_png, BinaryData::resource_GUI_back_pngSize },
        { BinaryData::resource_GUI_button_png, BinaryData::resource_GUI_button_pngSize },
        { BinaryData::resource_GUI_buttonOn_png, BinaryData::resource_GUI_buttonOn_pngSize },
        { BinaryData::resource_GUI_buttonOff_png, BinaryData::resource_GUI_buttonOff_pngSize },
        { BinaryData::resource_GUI_slidderbutton_png, BinaryData::resource_GUI_slidderbutton_pngSize },
        { BinaryData::resource_GUI_dbblack_png, BinaryData::resource_GUI_dbblack_pngSize },
        { BinaryData::resource_GUI_dbwhite_png, BinaryData::resource_GUI_dbwhite_pngSize },
        { BinaryData::resource_GUI_dbbrown_png, BinaryData::resource_GUI_dbbrown_pngSize } } };
}

// Index i here is the same picture as index i in embeddedSources, drawn at twice the size. atScale
// depends on that pairing.
GUI::Sources GUI::embeddedSharpSources ()
{
    return { { { BinaryData::resource_GUI_back_2x_png, BinaryData::resource_GUI_back_2x_pngSize },
        { BinaryData::resource_GUI_button_2x_png, BinaryData::resource_GUI_button_2x_pngSize },
        { BinaryData::resource_GUI_buttonOn_2x_png, BinaryData::resource_GUI_buttonOn_2x_pngSize },
        { BinaryData::resource_GUI_buttonOff_2x_png, BinaryData::resource_GUI_buttonOff_2x_pngSize },
        { BinaryData::resource_GUI_slidderbutton_2x_png, BinaryData::resource_GUI_slidderbutton_2x_pngSize },
        { BinaryData::resource_GUI_dbblack_2x_png, BinaryData::resource_GUI_dbblack_2x_pngSize },
        { BinaryData::resource_GUI_dbwhite_2x_png, BinaryData::resource_GUI_dbwhite_2x_pngSize },
        { BinaryData::resource_GUI_dbbrown_2x_png, BinaryData::resource_GUI_dbbrown_2x_pngSize } } };
}

GUI::GUI ()
    : GUI (embeddedSources (), embeddedSharpSources ())
{
}

GUI::GUI (const Sources& sources, const Sources& sharpSources)
{
    // The cache keys each picture by the address of its bytes, so the editor's
    // holder and the look and feel's holder share one decoded copy.
    auto load = [] (const Source& s)
    { return s.data != nullptr && s.size > 0 ? juce::ImageCache::getFromMemory (s.data, s.size) : juce::Image (); };

    // A source with null data or a size of 0 gives a null Image without calling the cache.
    backImage = load (sources[0]);
    buttonImage = load (sources[1]);
    buttonOnImage = load (sources[2]);
    buttonOffImage = load (sources[3]);
    slidderbuttonImage = load (sources[4]);
    dbblackImage = load (sources[5]);
    dbwhiteImage = load (sources[6]);
    dbbrownImage = load (sources[7]);

    // When sharpSources is left at its default, every source has null data, so every sharp image
    // stays null and atScale always returns the plain picture.
    for (size_t i = 0; i < sharp.size (); ++i)
        sharp[i] = load (sharpSources[i]);

    setSize (600, 400);
}

const juce::Image& GUI::atScale (const juce::Image& picture, float physicalScale) const noexcept
{
    // At one device pixel per pixel or fewer, nothing needs sharpening. A null picture is returned
    // at once, so it can never match a null member in the loop below.
    if (physicalScale <= 1.0f || !picture.isValid ())
        return picture;

    const juce::Image* plain[] { &backImage, &buttonImage, &buttonOnImage, &buttonOffImage, &slidderbuttonImage,
        &dbblackImage, &dbwhiteImage, &dbbrownImage };

    // Images that share a decoded copy have the same pixel data, so this finds the member the
    // caller passed. For example, atScale (buttonImage, 2.0f) matches at index 1 and returns
    // sharp[1], if it decoded.
    for (size_t i = 0; i < sharp.size (); ++i)
        if (plain[i]->getPixelData () == picture.getPixelData () && sharp[i].isValid ())
            return sharp[i];

    return picture;
}

// Drops each image's reference, the sharp ones first.
GUI::~GUI ()
{
    sharp = {};
    dbbrownImage = {};
    dbwhiteImage = {};
    dbblackImage = {};
    slidderbuttonImage = {};
    buttonOffImage = {};
    buttonOnImage = {};
    buttonImage = {};
    backImage = {};
}
