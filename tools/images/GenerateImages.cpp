// Draws the editor's PNG images into resources/images/.
//   quorvane_generate_images [resources-dir]
// Deterministic: running it again rewrites the same pictures. The wordmark uses the committed
// Roboto Bold from resources/fonts/.

#include "Artwork.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using namespace quorvane::artwork;
namespace colours = quorvane::colours;

// One output picture: its name without the .png extension, and the function that draws it, called
// only when that file is written.
struct ImageFile
{
    juce::String name;
    std::function<juce::Image()> draw;
};

struct GlowFamily
{
    const char* name;
    juce::Colour colour;
    // The side of the square glow picture, in pixels.
    int size;
    // Where the editor's blit offset puts the band knob's centre (in the picture's pixels).
    juce::Point<float> knobCentre;
};

const GlowFamily glowFamilies[] = {
    { "green", colours::band2Colour, 664, { 340.0f, 356.0f } },
    { "blue", colours::accentColour, 648, { 332.0f, 388.0f } },
    { "purple", colours::band3Colour, 640, { 348.0f, 296.0f } },
};

// The number in a glow's name is its peak opacity in percent.
const int glowStrengths[] = { 15, 35, 51 };

// Three families times three strengths give nine glows named like "green15", followed by the fixed
// pictures. The lambdas capture family, strength and the typeface pointer by value, so each one
// stays usable after the loop and after this function returns.
std::vector<ImageFile> imageFiles (const juce::Typeface::Ptr& bold)
{
    std::vector<ImageFile> files;
    for (const auto& family : glowFamilies)
        for (const auto strength : glowStrengths)
            files.push_back ({ family.name + juce::String (strength), [family, strength]
                               { return drawGlow (family.size, family.colour, family.knobCentre,
                                                  static_cast<float> (strength) / 100.0f); } });

    // Each plate has its own fixed seed, so a rerun redraws the same cracks. One plate is at
    // severity 0 and the other at 1.
    files.push_back ({ "push_plate_damage", [] { return drawDamagePlate (1600, 1200, 0.0f, 0x70757368); } });
    files.push_back ({ "stress_plate_damage", [] { return drawDamagePlate (1600, 1200, 1.0f, 0x73747265); } });
    files.push_back ({ "logo_left", [] { return drawLeftLogo (98, 47); } });
    files.push_back ({ "logo_right", [bold] { return drawWordmark (240, 46, bold); } });
    files.push_back ({ "enable_button", [] { return drawEnableButton (48); } });
    files.push_back ({ "link_button", [] { return drawLinkButton (48, false); } });
    files.push_back ({ "link_button_down", [] { return drawLinkButton (48, true); } });
    files.push_back ({ "visualizer_palette", [] { return drawVisualizerPalette (140, 840); } });
    files.push_back ({ "spare_image", [bold] { return drawSparePicture (1030, bold); } });
    return files;
}

// juce::FileOutputStream writes from the end of an existing file, so the old file is deleted first
// to make the new PNG replace it rather than follow it.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    // A given directory is resolved against the current directory, and an absolute path stays as
    // it is. Without one, the build's configured resources directory is used.
    const juce::File resources (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                         : juce::File (QUORVANE_RESOURCES_DIR));
    juce::MemoryBlock boldFont;
    if (! resources.getChildFile ("fonts/Roboto-Bold.ttf").loadFileAsData (boldFont))
    {
        std::cerr << "cannot read " << resources.getChildFile ("fonts/Roboto-Bold.ttf").getFullPathName() << "\n";
        return 1;
    }
    // The typeface is made from the loaded bytes, so the wordmark does not depend on the fonts
    // installed on the machine.
    const auto bold = juce::Typeface::createSystemTypefaceFor (boldFont.getData(), boldFont.getSize());

    const auto folder = resources.getChildFile ("images");
    // A failure here is not checked; it shows up as the first file that cannot be written.
    folder.createDirectory();
    for (const auto& file : imageFiles (bold))
    {
        const auto target = folder.getChildFile (file.name + ".png");
        // Writing stops at the first failure, and files written before it stay in place.
        if (! writePng (file.draw(), target))
        {
            std::cerr << "cannot write " << target.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
