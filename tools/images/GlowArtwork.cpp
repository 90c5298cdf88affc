/*
 * Paints a halo by setting each pixel's alpha from its distance to the knob centre, with the
 * colour unchanged. Inside rimRadius the opacity is full. Outside it falls off as a Gaussian with
 * scale falloff, multiplied by a smoothstep fade that reaches zero at fadeEnd, so every pixel 256
 * px or more from the centre stays transparent.
 */
#include "Artwork.h"

namespace quorvane::artwork
{
namespace
{
    // The knob plate covers the halo's inside; the halo peaks at its rim and fades out well
    // before the picture's nearest edge.
    constexpr float rimRadius = 140.0f;
    constexpr float falloff = 65.0f;
    constexpr float fadeStart = 190.0f;
    constexpr float fadeEnd = 256.0f;

    float smoothStep (float edge0, float edge1, float x)
    {
        const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
        return t * t * (3.0f - 2.0f * t);
    }

    float haloOpacity (float distance)
    {
        // For a distance of 205, outside is 1, giving exp (-1) ≈ 0.368. The fade's t is 15/66, so
        // smoothStep ≈ 0.13 and the result is ≈ 0.32. At strength 0.35 the alpha rounds to 29.
        const auto outside = std::max (distance - rimRadius, 0.0f) / falloff;
        return std::exp (-outside * outside) * (1.0f - smoothStep (fadeStart, fadeEnd, distance));
    }
} // namespace

juce::Image drawGlow (int size, juce::Colour colour, juce::Point<float> knobCentre, float strength)
{
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // Distances are measured to pixel centres, so the halo is symmetric about knobCentre.
            const auto distance = knobCentre.getDistanceFrom ({ static_cast<float> (x) + 0.5f,
                                                                static_cast<float> (y) + 0.5f });
            const auto alpha = juce::roundToInt (255.0f * strength * haloOpacity (distance));
            // Pixels whose alpha rounds to 0 are left as the image's cleared transparent black.
            if (alpha > 0)
                pixels.setPixelColour (x, y, colour.withAlpha (static_cast<juce::uint8> (alpha)));
        }
    }
    return image;
}
} // namespace quorvane::artwork
