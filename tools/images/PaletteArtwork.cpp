#include "Artwork.h"

namespace quorvane::artwork
{
namespace
{
    // The visualiser reads one pixel per level from the middle of each 20-pixel column, level 0
    // at row 837 up to level 127 at row 43. Columns left to right: all three bands, band 1,
    // bands 1 and 2, band 2, bands 2 and 3, band 3, bands 1 and 3.
    constexpr int columnWidth = 20;
    constexpr float lowestLevelRow = 837.0f;
    constexpr float levelRows = 794.0f;

    juce::Colour average (juce::Colour a, juce::Colour b)
    {
        return a.interpolatedWith (b, 0.5f);
    }

    std::array<juce::Colour, 7> columnColours()
    {
        // Where all three bands overlap the picture turns towards white, as mixed light does.
        const auto allBands = colours::accentColour.interpolatedWith (colours::band2Colour, 0.5f)
                                  .interpolatedWith (colours::band3Colour, 1.0f / 3.0f)
                                  .interpolatedWith (juce::Colours::white, 0.4f);
        return { allBands, colours::accentColour, colours::crossover12Colour, colours::band2Colour,
                 colours::crossover23Colour, colours::band3Colour, average (colours::accentColour, colours::band3Colour) };
    }

    float smoothStep (float edge0, float edge1, float x)
    {
        const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
        return t * t * (3.0f - 2.0f * t);
    }

    /** The colour of a band area at level t (0..1): faint and dark near the middle line and at
        the fading ends of the history, full colour further out, a white-hot rim at the top. */
    juce::Colour levelColour (juce::Colour base, float t)
    {
        const auto body = base.darker (1.2f).interpolatedWith (base, smoothStep (0.0f, 0.75f, t));
        const auto hot = body.interpolatedWith (juce::Colours::white, 0.35f * smoothStep (0.75f, 1.0f, t));
        return hot.withAlpha (0.16f + 0.84f * std::pow (t, 0.8f));
    }
} // namespace

juce::Image drawVisualizerPalette (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto bases = columnColours();

    for (int y = 0; y < height; ++y)
    {
        const auto level = juce::jlimit (0.0f, 1.0f, (lowestLevelRow - static_cast<float> (y)) / levelRows);
        for (int x = 0; x < width; ++x)
        {
            const auto column = std::min (x / columnWidth, static_cast<int> (bases.size()) - 1);
            pixels.setPixelColour (x, y, levelColour (bases[static_cast<size_t> (column)], level));
        }
    }
    return image;
}
} // namespace quorvane::artwork
