/*
 * Draws the emblem and the word as vector shapes. drawEmblem maps a fixed 98 x 47 design grid into
 * any area, keeping its proportions, and draws the ring, tail and three bars. wordOutline turns
 * text into a path scaled to the area's width. The left logo is the emblem alone and the wordmark
 * is the word alone. The spare picture layers a radial backdrop, three rings, the emblem and the
 * word.
 */
#include "Artwork.h"

namespace quorvane::artwork
{
namespace
{
    // The emblem is designed on this grid and scaled into whatever area it is given.
    const juce::Rectangle<float> emblemGrid { 0.0f, 0.0f, 98.0f, 47.0f };

    juce::Image transparentImage (int width, int height)
    {
        return { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
    }

    /** The outline of a word on one line with extra spacing, scaled to fill the area's width,
        its capitals centred vertically in the area. */
    juce::Path wordOutline (const juce::String& word, const juce::Typeface::Ptr& typeface,
                            juce::Rectangle<float> area, float spacing)
    {
        // Height 100 is only a working size: the path is rescaled to the area's width afterwards,
        // so only the kerning factor shapes the result.
        const auto font = juce::Font (typeface).withHeight (100.0f).withExtraKerningFactor (spacing);
        const auto outline = [&font] (const juce::String& text)
        {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (font, text, 0.0f, 0.0f);
            juce::Path path;
            glyphs.createPath (path);
            return path;
        };

        auto path = outline (word);
        const auto ink = path.getBounds();
        // Glyphs are laid out with their baseline at y = 0 and rise into negative y, so the top of
        // "E" gives the cap height as a positive number.
        const auto capHeight = -outline ("E").getBounds().getY(); // the baseline is at 0
        // The scale comes from the width alone. The area's height is used only to centre the
        // capitals, not to limit their size.
        const auto scale = area.getWidth() / ink.getWidth();
        // The ink's left edge is moved to 0, the path is scaled, and the baseline is placed half a
        // scaled cap height below the area's centre. For example, with a cap height of 70 and a
        // scale of 0.3 the baseline sits 10.5 below centre and the cap tops 10.5 above.
        path.applyTransform (juce::AffineTransform::translation (-ink.getX(), 0.0f)
                                 .scaled (scale)
                                 .translated (area.getX(), area.getCentreY() + capHeight * scale * 0.5f));
        return path;
    }
} // namespace

void drawEmblem (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The saved state keeps the design-grid transform from leaking into the caller's later
    // drawing, such as the spare picture's word.
    const juce::Graphics::ScopedSaveState saved (g);
    // Centred placement keeps the grid's aspect ratio. For the left logo's 96 x 45 area the scale
    // is min (96/98, 45/47) ≈ 0.957.
    g.addTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                        .getTransformToFit (emblemGrid, area));

    // A "Q": the ring with its tail.
    constexpr float stroke = 4.6f;
    g.setColour (colours::textColour);
    g.drawEllipse (4.5f, 4.5f, 38.0f, 38.0f, stroke);
    juce::Path tail;
    tail.startNewSubPath (31.5f, 31.5f);
    tail.lineTo (41.5f, 42.0f);
    g.strokePath (tail, juce::PathStrokeType (stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

    // Three bands, each pushed higher than the last.
    const juce::Colour barColours[] = { colours::accentColour, colours::band2Colour, colours::band3Colour };
    // The bars are 10 wide at x 54, 68 and 82, and all stand on y 44.5, so the tallest one's top
    // is at 2.5.
    const float barHeights[] = { 20.0f, 31.0f, 42.0f };
    constexpr float barBottom = 44.5f;
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (barColours[i]);
        g.fillRoundedRectangle (54.0f + 14.0f * static_cast<float> (i), barBottom - barHeights[i], 10.0f, barHeights[i], 3.0f);
    }
}

juce::Image drawLeftLogo (int width, int height)
{
    auto image = transparentImage (width, height);
    juce::Graphics g (image);
    // The 1-pixel margin keeps the ring's stroke and the bars' edges from being clipped at the
    // image border.
    drawEmblem (g, image.getBounds().toFloat().reduced (1.0f));
    return image;
}

juce::Image drawWordmark (int width, int height, const juce::Typeface::Ptr& boldTypeface)
{
    auto image = transparentImage (width, height);
    juce::Graphics g (image);
    g.setColour (colours::textColour);
    // The area is 236 x 38: 2 px off each side and 4 px off the top and bottom.
    g.fillPath (wordOutline ("QUORVANE", boldTypeface, image.getBounds().toFloat().reduced (2.0f, 4.0f), 0.12f));
    return image;
}

juce::Image drawSparePicture (int size, const juce::Typeface::Ptr& boldTypeface)
{
    auto image = transparentImage (size, size);
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();
    const auto centre = area.getCentre();

    // The light panel colour at the centre fades to the panel colour at 0.7 of the width, and the
    // corners beyond that radius take the outer colour.
    g.setGradientFill (juce::ColourGradient (colours::panelLightColour, centre, colours::panelColour,
                                             centre.translated (area.getWidth() * 0.7f, 0.0f), true));
    g.fillRect (area);

    // Three rings in the band colours, as the bands stand in the editor.
    const juce::Colour ringColours[] = { colours::accentColour, colours::band2Colour, colours::band3Colour };
    for (int i = 0; i < 3; ++i)
    {
        // The radii are 0.30, 0.355 and 0.41 of the width, and the opacities fall from 0.55 to
        // 0.43 to 0.31. At 1030 px the largest radius is about 422, so all rings lie inside the
        // picture.
        const auto radius = area.getWidth() * (0.30f + 0.055f * static_cast<float> (i));
        g.setColour (ringColours[i].withAlpha (0.55f - 0.12f * static_cast<float> (i)));
        g.drawEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre), area.getWidth() * 0.008f);
    }

    // The emblem gets a box 0.46 by 0.22 of the width, centred 5 % of the height above the middle,
    // while the word sits 14 % below it.
    drawEmblem (g, juce::Rectangle<float> (area.getWidth() * 0.46f, area.getWidth() * 0.22f).withCentre (centre.translated (0.0f, -area.getHeight() * 0.05f)));

    g.setColour (colours::textColour);
    g.fillPath (wordOutline ("QUORVANE", boldTypeface,
                             juce::Rectangle<float> (area.getWidth() * 0.42f, area.getHeight() * 0.06f)
                                 .withCentre (centre.translated (0.0f, area.getHeight() * 0.14f)),
                             0.12f));
    return image;
}
} // namespace quorvane::artwork
