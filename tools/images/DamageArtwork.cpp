/*
 * Draws a transparent damage plate from one seeded random sequence: soot patches (heavy plates
 * only), then scratches, then crack impacts with their pits. Every draw takes its numbers from one
 * shared Dice in a fixed order, so the same seed and severity always give the same picture.
 * Changing the order or the number of draws changes everything drawn after that point. Severity
 * scales the counts, lengths and widths.
 */
#include "Artwork.h"

#include <random>

namespace quorvane::artwork
{
namespace
{
    // std::mt19937's sequence is fixed by the standard (its distributions are not), so the
    // plates come out the same everywhere.
    class Dice
    {
    public:
        explicit Dice (std::uint32_t seed) : engine (seed) {}

        float between (float low, float high)
        {
            // Keeps the top 24 bits of a 32-bit draw and scales them by 2^-24 into [0, 1), so the
            // result lies in [low, high) and never reaches high. A draw whose top bit alone is set
            // gives exactly the midpoint.
            return low + (high - low) * static_cast<float> (engine() >> 8) * (1.0f / 16777216.0f);
        }

        // Because between (0, 1) is always below 1, chance (0) is never true and chance (1) is
        // always true.
        bool chance (float probability) { return between (0.0f, 1.0f) < probability; }

    private:
        std::mt19937 engine;
    };

    const juce::Colour crackShadow { 0xff07070b };
    const juce::Colour crackHighlight { 0xff6a6d80 };
    const juce::Colour scratchColour { 0xffb8bccc };

    // Impact points, placed to frame the controls rather than cross them; the heavier plate
    // uses more of them.
    const juce::Point<float> impacts[] = { { 1510.0f, 120.0f }, { 80.0f, 1090.0f }, { 250.0f, 140.0f },
                                           { 1540.0f, 930.0f }, { 820.0f, 1185.0f }, { 40.0f, 600.0f } };

    struct Stroke
    {
        juce::Line<float> line;
        float width;
    };

    // A crack wanders away from its impact in short jittered segments, thinning as it goes, and
    // now and then splits off a shorter branch.
    void growCrack (Dice& dice, juce::Point<float> start, float angle, float length, float width,
                    int depth, std::vector<Stroke>& strokes)
    {
        // Each segment is at most 18 px long, and the last one is cut to the length that remains.
        // The width is taken before the step is subtracted, so it tapers from width + 0.5 towards
        // 0.5. For example, with length 100 and width 2 the first segment is 2.5 wide.
        auto position = start;
        const auto initialLength = length;
        while (length > 0.0f)
        {
            const auto step = std::min (length, dice.between (7.0f, 18.0f));
            angle += dice.between (-0.38f, 0.38f);
            const auto next = position.getPointOnCircumference (step, angle);
            const auto segmentWidth = 0.5f + width * (length / initialLength);
            strokes.push_back ({ { position, next }, segmentWidth });
            position = next;
            length -= step;

            // Branching happens only at depths 0 and 1, which bounds the recursion to three
            // levels. A branch is 30 to 60 % of the parent's remaining length and 70 % of its
            // width.
            if (depth < 2 && dice.chance (0.07f))
                growCrack (dice, position, angle + dice.between (-1.1f, 1.1f), length * dice.between (0.3f, 0.6f),
                           segmentWidth * 0.7f, depth + 1, strokes);
        }
    }

    void drawImpact (juce::Graphics& g, Dice& dice, juce::Point<float> centre, float severity)
    {
        std::vector<Stroke> strokes;
        // Severity 0 gives 4 cracks per impact and severity 1 gives 8.
        const auto branches = juce::roundToInt (4.0f + 4.0f * severity);
        for (int i = 0; i < branches; ++i)
        {
            // Each crack starts in its own equal slice of the circle, jittered by up to 0.8 of the
            // slice. This keeps the cracks spread around the impact instead of bunching.
            const auto angle = juce::MathConstants<float>::twoPi * (static_cast<float> (i) + dice.between (0.0f, 0.8f))
                               / static_cast<float> (branches);
            growCrack (dice, centre, angle, dice.between (110.0f, 260.0f + 200.0f * severity),
                       1.8f + 1.6f * severity, 0, strokes);
        }

        // Each crack is an edge lit from above: a light line below it, the dark gap on top.
        for (const auto& s : strokes)
        {
            // All highlights are drawn before any shadow, so where cracks cross, the dark gaps
            // stay on top of every light edge.
            g.setColour (crackHighlight.withAlpha (0.30f));
            g.drawLine (s.line.getStartX(), s.line.getStartY() + 1.5f, s.line.getEndX(), s.line.getEndY() + 1.5f,
                        s.width * 0.8f);
        }
        for (const auto& s : strokes)
        {
            g.setColour (crackShadow.withAlpha (0.62f));
            g.drawLine (s.line, s.width);
        }

        // The chipped pit at the point of impact.
        const auto pitRadius = 9.0f + 10.0f * severity;
        // A radial gradient fades from 0.7 opacity at the centre to transparent at pitRadius.
        g.setGradientFill (juce::ColourGradient (crackShadow.withAlpha (0.7f), centre,
                                                 crackShadow.withAlpha (0.0f), centre.translated (pitRadius, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (pitRadius * 2.0f, pitRadius * 2.0f).withCentre (centre));
    }

    void drawScratch (juce::Graphics& g, Dice& dice, juce::Rectangle<float> area)
    {
        const juce::Point<float> start { dice.between (area.getX(), area.getRight()), dice.between (area.getY(), area.getBottom()) };
        // The scratch runs roughly horizontal or roughly vertical, tilted by up to 0.5 radians
        // either way.
        const auto angle = dice.between (-0.5f, 0.5f) + (dice.chance (0.5f) ? 0.0f : juce::MathConstants<float>::pi * 0.5f);
        const auto length = dice.between (80.0f, 340.0f);
        const auto end = start.getPointOnCircumference (length, angle);
        // The curve's control point is the midpoint of the straight line, moved by up to 14 px on
        // each axis.
        const auto bend = start.getPointOnCircumference (length * 0.5f, angle).translated (dice.between (-14.0f, 14.0f),
                                                                                         dice.between (-14.0f, 14.0f));
        juce::Path path;
        path.startNewSubPath (start);
        path.quadraticTo (bend, end);
        g.setColour (scratchColour.withAlpha (dice.between (0.10f, 0.24f)));
        g.strokePath (path, juce::PathStrokeType (dice.between (0.8f, 1.6f), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    void drawSoot (juce::Graphics& g, Dice& dice, juce::Point<float> centre)
    {
        const auto radius = dice.between (90.0f, 170.0f);
        g.setGradientFill (juce::ColourGradient (crackShadow.withAlpha (0.28f), centre,
                                                 crackShadow.withAlpha (0.0f), centre.translated (radius, 0.0f), true));
        // The gradient is circular, but the ellipse is 2r wide and only 1.4r tall, which clips the
        // patch top and bottom.
        g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 1.4f).withCentre (centre));
    }
} // namespace

juce::Image drawDamagePlate (int width, int height, float severity, std::uint32_t seed)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    Dice dice (seed);

    const auto area = image.getBounds().toFloat();
    // Severity 0 gives 2 impacts and severity 1 gives 5. The counts index the six fixed impact
    // points, so they stay in range for severities below 1.5.
    const auto impactCount = juce::roundToInt (2.0f + 3.0f * severity);
    // Severity 0 gives 10 scratches and severity 1 gives 26.
    const auto scratchCount = juce::roundToInt (10.0f + 16.0f * severity);

    // Soot comes first, so scratches and cracks lie over it. When it is skipped the dice are not
    // advanced, so a light plate's scratches use different numbers than a heavy plate with the
    // same seed would.
    if (severity > 0.5f)
        for (int i = 0; i < impactCount; ++i)
            drawSoot (g, dice, impacts[i]);

    for (int i = 0; i < scratchCount; ++i)
        drawScratch (g, dice, area);

    for (int i = 0; i < impactCount; ++i)
        drawImpact (g, dice, impacts[i], severity);

    return image;
}
} // namespace quorvane::artwork
