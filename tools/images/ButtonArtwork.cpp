#include "Artwork.h"

namespace quorvane::artwork
{
namespace
{
    // Icons are designed on a 48 x 48 grid (the 24-pixel buttons at twice their size).
    constexpr float grid = 48.0f;

    const juce::PathStrokeType iconStroke (4.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
} // namespace

juce::Image drawEnableButton (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (size) / grid));

    // The power symbol: an open ring and the bar through its gap.
    juce::Path symbol;
    symbol.addCentredArc (24.0f, 26.0f, 15.0f, 15.0f, 0.0f, juce::degreesToRadians (40.0f),
                          juce::degreesToRadians (320.0f), true);
    symbol.startNewSubPath (24.0f, 8.0f);
    symbol.lineTo (24.0f, 24.0f);
    g.setColour (colours::accentColour);
    g.strokePath (symbol, iconStroke);
    return image;
}

juce::Image drawLinkButton (int size, bool linked)
{
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (size) / grid));

    // Two chain links on the rising diagonal: hooked into each other when linked, pulled apart
    // with a small gap when not.
    const auto apart = linked ? 6.0f : 12.5f;
    const auto rotation = juce::AffineTransform::rotation (-juce::MathConstants<float>::pi * 0.25f);
    juce::Path links;
    for (const auto offset : { -apart, apart })
    {
        juce::Path link;
        link.addRoundedRectangle (-10.0f, -6.0f, 20.0f, 12.0f, 6.0f);
        link.applyTransform (juce::AffineTransform::translation (offset, 0.0f)
                                 .followedBy (rotation)
                                 .translated (24.0f, 24.0f));
        links.addPath (link);
    }

    g.setColour (linked ? colours::accentColour : colours::textColour);
    g.strokePath (links, iconStroke);

    if (! linked)
    {
        // Two short sparks across the break.
        juce::Path sparks;
        sparks.startNewSubPath (14.8f, 14.8f);
        sparks.lineTo (17.6f, 17.6f);
        sparks.startNewSubPath (33.2f, 33.2f);
        sparks.lineTo (30.4f, 30.4f);
        g.strokePath (sparks, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    return image;
}
} // namespace quorvane::artwork
