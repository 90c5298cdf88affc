/*
 * Renders the editor's background at twice the editor's size from a BackgroundScene and keeps it
 * together with a copy resized to the display's physical pixels. update draws again only when
 * marked dirty or when the editor size changes, and rescales only when the physical size differs
 * or after a redraw. draw layers the panel gradients, the character's plate and knob glows, the
 * header block, logos and button strips, then knob plates and crossover glyphs drawn by the look
 * and feel.
 */
#include "EditorBackground.h"

#include "EditorColours.h"
#include "EditorImageSet.h"
#include "QuorvaneLookAndFeel.h"

namespace quorvane
{
namespace
{
    // Every scene coordinate is multiplied by this; the fixed positions in draw are already in
    // this doubled space.
    constexpr int scale = 2;

    // The lower gradient ends below the picture's bottom, so only its first part shows.
    constexpr float lowerGradientEndY = 1600.0f;

    juce::Rectangle<float> scaled (juce::Rectangle<int> area)
    {
        // A knob at (100, 50, 40, 40) becomes (200, 100, 80, 80).
        return (area * scale).toFloat();
    }

    void blit (const RunLengthImage& picture, juce::Image& target, float x, float y)
    {
        // Positions are rounded to whole pixels before blending.
        picture.blendInto (target, juce::roundToInt (x), juce::roundToInt (y));
    }

    void fillStrip (juce::Graphics& g, float x, float y, float width, float height)
    {
        g.setColour (colours::translucentControlBackgroundColour);
        g.fillRoundedRectangle (x, y, width, height, 24.0f);
    }
} // namespace

const juce::Image& EditorBackground::update (float physicalScale, const BackgroundScene& scene,
                                             const EditorImageSet& images, const QuorvaneLookAndFeel& lookAndFeel)
{
    // Never below 1 pixel; an 800 px wide scene at a physical scale of 1.5 gives 1200.
    const auto physicalWidth = juce::jmax (1, static_cast<int> (static_cast<float> (scene.width) * physicalScale));
    const auto physicalHeight = juce::jmax (1, static_cast<int> (static_cast<float> (scene.height) * physicalScale));
    const auto width = juce::jmax (1, scene.width * scale);
    const auto height = juce::jmax (1, scene.height * scale);

    // A new editor size means a fresh transparent image and a forced redraw.
    if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
    {
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::NativeImageType());
        dirty = true;
    }
    else if (scaledImage.isValid() && scaledImage.getWidth() == physicalWidth && scaledImage.getHeight() == physicalHeight && ! dirty)
    {
        return scaledImage;
    }

    if (dirty)
        draw (scene, images, lookAndFeel);

    // Reached after a redraw or when only the physical scale changed, so the doubled image is not
    // redrawn for a scale change.
    scaledImage = image.rescaled (physicalWidth, physicalHeight);
    dirty = false;
    return scaledImage;
}

void EditorBackground::draw (const BackgroundScene& scene, const EditorImageSet& images, const QuorvaneLookAndFeel& lookAndFeel)
{
    juce::Graphics g (image);
    const auto width = static_cast<float> (scene.width * scale);
    const auto visualizerTop = static_cast<float> (scene.visualizer.getY() * scale);
    const auto visualizerBottom = static_cast<float> (scene.visualizer.getBottom() * scale);
    const auto bottom = static_cast<float> (scene.height * scale);

    // Panels: light at the top fading into the panel colour down to the visualiser, then solid,
    // then lighter again below it.
    g.setGradientFill (juce::ColourGradient::vertical (colours::panelLightColour, 0.0f, colours::panelColour, visualizerTop));
    g.fillRect (0.0f, 0.0f, width, visualizerTop);
    g.setColour (colours::panelColour);
    g.fillRect (0.0f, visualizerTop, width, bottom - visualizerTop);
    g.setGradientFill (juce::ColourGradient::vertical (colours::panelColour, visualizerBottom, colours::panelLightColour, lowerGradientEndY));
    g.fillRect (0.0f, visualizerBottom, width, bottom - visualizerBottom);

    // The character's damage plate and the glows behind the band knobs ("Nice" has neither).
    const auto character = scene.character;
    // Characters 1 and 2 take plates 0 and 1 and glow entry 1 or 2.
    if (character == 1 || character == 2)
    {
        blit (images.plates[static_cast<size_t> (character - 1)], image, 0.0f, 0.0f);

        const auto glow = static_cast<size_t> (character);
        const auto& [knob1, knob2, knob3] = scene.bandKnobs;
        // Glows go from band 3 down to band 1, so band 1's glow ends on top where they overlap;
        // band index 2 shows all three, 1 shows green and blue, 0 only blue.
        if (scene.bandIndex > 1)
            blit (images.purpleGlows[glow], image, static_cast<float> (knob3.getX() * scale - 156), static_cast<float> (knob3.getY() * scale - 104));
        if (scene.bandIndex >= 1)
            blit (images.greenGlows[glow], image, static_cast<float> (knob2.getX() * scale - 148), static_cast<float> (knob2.getY() * scale - 164));
        if (scene.bandIndex >= 0)
            blit (images.blueGlows[glow], image, static_cast<float> (knob1.getX() * scale - 140), static_cast<float> (knob1.getY() * scale - 196));
    }

    g.setColour (colours::controlBackgroundColour);
    // Starts above the top edge, so only its lower corners show rounded.
    g.fillRoundedRectangle (368.0f, -48.0f, 864.0f, 268.0f, 48.0f);

    blit (images.leftLogo, image, 68.0f, 68.0f);
    blit (images.rightLogo, image, 1294.0f, 68.0f);

    // Strips behind the button rows: band count, character, oversampling, linear phase.
    fillStrip (g, 112.0f, 312.0f, 600.0f, 80.0f);
    fillStrip (g, 888.0f, 312.0f, 600.0f, 80.0f);
    fillStrip (g, 312.0f, 1128.0f, 400.0f, 48.0f);
    // The fourth strip appears only with two or three bands.
    if (scene.bandIndex > 0)
        fillStrip (g, 1088.0f, 1128.0f, 400.0f, 48.0f);

    const auto plate = [&] (juce::Rectangle<int> knob, const char* topText, const char* bandText, bool dimmed)
    {
        const auto area = scaled (knob);
        lookAndFeel.drawKnobPlate (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), topText, bandText, dimmed);
    };
    const auto crossover = [&] (juce::Rectangle<int> knob, juce::Colour colour)
    {
        plate (knob, "", "", false);
        // Centred under the knob less 12 px and 8 px below it: a knob at x 300, width 40 gives 2 x
        // 320 - 12 = 628.
        drawCrossoverGlyph (g, static_cast<float> (scale) * (static_cast<float> (knob.getX()) + static_cast<float> (knob.getWidth()) / 2.0f) - 12.0f,
                            static_cast<float> (knob.getBottom() * scale + 8), colour);
    };

    const auto& [knob1, knob2, knob3] = scene.bandKnobs;
    // A negative band index draws no band plates; the link flags dim the second and third plates.
    switch (scene.bandIndex)
    {
        case 0:
            plate (knob1, "PUSH", "", false);
            break;
        case 1:
            plate (knob1, "PUSH", "LOW", false);
            plate (knob2, "PUSH", "HIGH", scene.link12);
            crossover (scene.crossoverKnobs[0], colours::crossover12Colour);
            break;
        case 2:
            plate (knob1, "PUSH", "LOW", false);
            plate (knob2, "PUSH", "MID", scene.link12);
            plate (knob3, "PUSH", "HIGH", scene.link23);
            crossover (scene.crossoverKnobs[0], colours::crossover12Colour);
            crossover (scene.crossoverKnobs[1], colours::crossover23Colour);
            break;
        default:
            break;
    }

    // The top knobs get blank plates in every layout.
    for (const auto& knob : scene.topKnobs)
        plate (knob, "", "", false);
}
} // namespace quorvane
