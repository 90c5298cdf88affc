/*
 * Draws a mirrored, scrolling picture of three bands' gain and envelope. update(), run at the
 * frame rate, samples meters from the shared processor state into a per-band ring of recent
 * frames; it stops sampling when the processor has gone quiet and marks the view idle when muted.
 * paint() renders an ARGB image at the physical pixel size and scales it back to the component.
 * renderImage maps each column to a frame age and each row to a distance from the middle. It fills
 * the gain areas from palettes built once from an embedded picture, then draws the envelope lines
 * over them.
 */
#include "QuorvaneVisualizer.h"

#include "EditorColours.h"
#include "processor/ControlMapping.h"
#include "processor/EmbeddedFiles.h"
#include "processor/ParameterIds.h"

#include <cmath>

namespace quorvane
{
namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // Palette picture columns per band mask 1..7: band 1, 2, 1+2, 3, 1+3, 2+3, all three.
    constexpr int paletteColumns[] = { 30, 70, 50, 110, 130, 90, 10 };
    // Palette entries are indexed as level * 8 + mask; buildColourTables writes masks 1..7 only.
    constexpr int numLevels = 128;
    constexpr int numMasks = 8;

    // Packs an ARGB word with each colour channel scaled by the alpha. With alpha 128, a red of
    // 200 becomes 200 * 128 / 255 = 100.
    std::uint32_t premultiplied (juce::Colour colour)
    {
        const auto alpha = static_cast<std::uint32_t> (colour.getAlpha());
        const auto scale = [alpha] (juce::uint8 channel) { return static_cast<std::uint32_t> (channel) * alpha / 255; };
        return (alpha << 24) | (scale (colour.getRed()) << 16) | (scale (colour.getGreen()) << 8) | scale (colour.getBlue());
    }

    juce::Colour brightened (juce::Colour colour)
    {
        // Channels grow by 10%, capped at 255: 100 becomes 110, and 240 becomes 255.
        const auto boost = [] (juce::uint8 channel) { return static_cast<juce::uint8> (juce::jmin (255, static_cast<int> (channel * 1.1))); };
        return juce::Colour (boost (colour.getRed()), boost (colour.getGreen()), boost (colour.getBlue()), colour.getAlpha());
    }

    // The grey of the colour's perceived brightness.
    juce::Colour perceivedGrey (juce::Colour colour)
    {
        const auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
        // The square root of the weighted squares, truncated to a byte.
        const auto level = static_cast<juce::uint8> (255.0 * std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b));
        return juce::Colour (level, level, level);
    }

    constexpr std::uint32_t channel (std::uint32_t word, int shift) { return (word >> shift) & 0xffu; }

    // Every channel, alpha included: (a x (255 - weight) + b x weight) >> 8.
    std::uint32_t mixWords (std::uint32_t a, std::uint32_t b, std::uint32_t weight)
    {
        std::uint32_t result = 0;
        for (const auto shift : { 0, 8, 16, 24 })
            result |= (((channel (a, shift) * (255 - weight) + channel (b, shift) * weight) >> 8) & 0xffu) << shift;
        return result;
    }

    // A soft line of the band's colour over the pixel at strength 0..255.
    std::uint32_t drawLine (std::uint32_t pixel, juce::Colour colour, std::uint32_t strength)
    {
        // Colour channels blend from the pixel toward the line colour, and alpha moves toward 255,
        // both by strength / 256.
        const auto over = [&] (juce::uint8 line, int shift) { return ((line * strength + channel (pixel, shift) * (255 - strength)) >> 8) & 0xffu; };
        const auto alpha = ((channel (pixel, 24) * (255 - strength) + 255 * strength) >> 8) & 0xffu;
        return (alpha << 24) | (over (colour.getRed(), 16) << 16) | (over (colour.getGreen(), 8) << 8) | over (colour.getBlue(), 0);
    }

    float ringAt (const std::array<float, QuorvaneVisualizer::historyLength>& ring, double position)
    {
        constexpr int length = QuorvaneVisualizer::historyLength;
        const auto base = std::floor (position);
        const auto fraction = static_cast<float> (position - base);
        // Linear interpolation between neighbouring entries, wrapping both ways. Position -1.25
        // has base -2 and fraction 0.75, giving 0.25 of entry length-2 plus 0.75 of entry
        // length-1.
        const auto first = ((static_cast<int> (base) % length) + length) % length;
        const auto second = (first + 1) % length;
        return ring[static_cast<size_t> (first)] * (1.0f - fraction) + ring[static_cast<size_t> (second)] * fraction;
    }

    // A vertical quantity in 1/256 pixel; far beyond any image, so out-of-range meters stay defined.
    int toSubPixels (double value)
    {
        // Clamped to plus or minus 2^24, so the int conversion is always defined.
        return static_cast<int> (juce::jlimit (-16777216.0, 16777216.0, value));
    }

    float finiteOrZero (float value)
    {
        // NaN or infinite meter values become zero before they reach the history.
        return std::isfinite (value) ? value : 0.0f;
    }

    QuorvaneVisualizer::Clock wallClock()
    {
        return [] { return juce::Time::currentTimeMillis(); };
    }
} // namespace

QuorvaneVisualizer::QuorvaneVisualizer (ProcessorSharedState& state, Clock clockToUse)
    : sharedState (state),
      clock (clockToUse ? std::move (clockToUse) : wallClock())
{
    setFramesPerSecond (framesPerSecond);
    buildColourTables();
    // Non-opaque, because the image keeps transparent pixels.
    setOpaque (false);
}

float QuorvaneVisualizer::readClipperAmount() const
{
    // Without host parameters, or without the clipper parameter, the amount is 0; otherwise the
    // raw value is clamped to 0..1.
    if (sharedState.hostParameters == nullptr)
        return 0.0f;
    const auto* clipper = sharedState.hostParameters->getRawParameterValue (ParameterIds::clipper);
    return clipper != nullptr ? ControlMapping::clamp01 (clipper->load()) : 0.0f;
}

void QuorvaneVisualizer::update()
{
    clipperAmount = readClipperAmount();
    // Peak decay goes from 0.8 with no clipper down to 0.7 at full clipper.
    const auto decay = 0.8f - 0.1f * clipperAmount;

    // If the processor hasn't run within idleAfterMs, no frame is recorded, so the picture freezes
    // in its idle colours.
    if (sharedState.lastProcessTimeMs.load() <= clock() - idleAfterMs)
    {
        idle = true;
        return;
    }

    int loadedBandIndex = -1;
    std::array<ProcessorSharedState::BandMeterSources, 3> bandMeters;
    {
        // Only the band data is copied under the spin lock; the meters are read after the lock is
        // released.
        const juce::SpinLock::ScopedLockType lock (sharedState.elementsLock);
        loadedBandIndex = sharedState.loadedBandIndex;
        bandMeters = sharedState.bandMeters;
    }

    for (int band = 0; band < numBands; ++band)
    {
        auto envelope = 0.0f;
        auto gain = 0.0f;
        // Band 0 is always read; a later band only when loadedBandIndex reaches it. With
        // loadedBandIndex 1, band 2 records zeros.
        if (band == 0 || loadedBandIndex >= band)
        {
            const auto& sources = bandMeters[static_cast<size_t> (band)];
            const auto in = sources.input != nullptr ? sources.input->portMeters.decayOutputPeak (0, decay) : 0.0f;
            const auto out = sources.output != nullptr ? sources.output->portMeters.decayOutputPeak (0, decay) : 0.0f;
            envelope = sources.envelope != nullptr ? finiteOrZero (sources.envelope->outputValue.get()) : 0.0f;
            // tanh of the output-minus-input peak difference keeps the gain in -1..1.
            gain = std::tanh (finiteOrZero (out) - finiteOrZero (in));
        }

        auto& history = histories[static_cast<size_t> (band)];
        history.envelope[static_cast<size_t> (history.writeIndex)] = envelope;
        history.gain[static_cast<size_t> (history.writeIndex)] = gain;
        // Each band's index advances once per update, so all three rings stay in step.
        history.writeIndex = (history.writeIndex + 1) % historyLength;
    }

    // A muted processor still records frames, but they are drawn in the idle palette.
    idle = sharedState.muted.load();
}

void QuorvaneVisualizer::paint (juce::Graphics& g)
{
    // At a scale of 2, a 300 x 100 component gets a 600 x 200 image, at least 1 x 1. A new,
    // cleared image is made only when this size changes.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto wanted = juce::Rectangle<float> (static_cast<float> (getWidth()) * scale, static_cast<float> (getHeight()) * scale)
                            .getSmallestIntegerContainer();
    const auto width = juce::jmax (1, wanted.getWidth());
    const auto height = juce::jmax (1, wanted.getHeight());

    if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
        image = juce::Image (juce::Image::ARGB, width, height, true);

    prepareColumns (width, height);
    renderImage();

    // Low-quality resampling, because the image already matches the physical pixels.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (width),
                                                                 static_cast<float> (getHeight()) / static_cast<float> (height)));
}

void QuorvaneVisualizer::prepareColumns (int width, int)
{
    const auto columns = static_cast<size_t> (width);
    // The buffers only grow; a narrower image reuses the longer ones. The height is unused.
    if (windowWeights.size() >= columns)
        return;
    for (auto& extents : gainExtents)
        extents.resize (columns);
    for (auto& envelope : envelopes)
        envelope.resize (columns);
    windowWeights.resize (columns);
}

void QuorvaneVisualizer::buildColourTables()
{
    for (size_t i = 0; i < sqrtTable.size(); ++i)
        sqrtTable[i] = static_cast<float> (std::sqrt (static_cast<double> (i) * 0.00390625));

    const auto& file = embedded::visualizer_palette_png;
    const auto picture = juce::ImageFileFormat::loadFrom (file.data, static_cast<size_t> (file.size));
    // If the picture fails to load, both palettes keep their values from before this call.
    if (! picture.isValid())
        return;

    for (int level = 0; level < numLevels; ++level)
    {
        // Level 0 samples row 837, and each level moves 6.25 rows up, so level 127 samples row 43.
        // Pixels outside the picture read as the default colour.
        const auto y = 837 - juce::roundToInt (6.25 * level);
        for (int mask = 1; mask < numMasks; ++mask)
        {
            const auto x = paletteColumns[mask - 1];
            const auto colour = picture.getBounds().contains (x, y) ? picture.getPixelAt (x, y) : juce::Colour();
            // The idle variant keeps the hue and alpha, with a fifth of the saturation and half
            // the brightness.
            const auto grey = juce::Colour::fromHSV (colour.getHue(), colour.getSaturation() * 0.2f, colour.getBrightness() * 0.5f, colour.getFloatAlpha());
            const auto index = static_cast<size_t> (level * numMasks + mask);
            normalPalette[index] = premultiplied (colour);
            idlePalette[index] = premultiplied (grey);
        }
    }
}

void QuorvaneVisualizer::renderImage()
{
    const auto width = image.getWidth();
    const auto height = image.getHeight();
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

    // Too small to hold a picture: the column and row maps need two pixels each way.
    if (width < 2 || height < 2)
    {
        for (int y = 0; y < height; ++y)
            std::fill_n (reinterpret_cast<std::uint32_t*> (bitmap.getLinePointer (y)), width, 0u);
        return;
    }

    // Idle shows each band colour as its perceived grey; otherwise the third band is brightened.
    const std::array<juce::Colour, numBands> bandColours = idle
        ? std::array<juce::Colour, numBands> { perceivedGrey (colours::accentColour), perceivedGrey (colours::band2Colour), perceivedGrey (colours::band3Colour) }
        : std::array<juce::Colour, numBands> { colours::accentColour, colours::band2Colour, brightened (colours::band3Colour) };
    const auto& palette = idle ? idlePalette : normalPalette;

    // Columns: the middle shows the second most recent frame, the edges the oldest.
    const auto halfHeight = static_cast<double> (height) / 2.0 - 1.0;
    // writeIndex is the next slot to write, so minus 1 is the newest frame and minus 2 the second
    // newest.
    const auto newest = histories[0].writeIndex - 2;
    for (int x = 0; x < width; ++x)
    {
        const auto u = static_cast<double> (x) / static_cast<double> (width - 1);
        // The age is 0 where sin is 1 in the middle, rising toward 1 at the left edge.
        const auto age = u < 1.0 ? 1.0 - std::sqrt (std::sin (pi * u)) : 0.0;
        const auto stretched = 1.025 * u;
        // The gain window is shifted by 0.0125, peaks at 0.9, and is zero outside its range.
        const auto gainWindow = stretched >= 0.0125 && stretched < 1.0125 ? 0.9 * std::pow (std::sin (pi * (stretched - 0.0125)), 0.33) : 0.0;
        const auto envelopeWindow = u >= 0.0 && u < 1.0 ? std::pow (std::sin (pi * u), 0.33) : 0.0;
        windowWeights[static_cast<size_t> (x)] = static_cast<float> (envelopeWindow);

        // Gain reaches back up to 64 frames, the envelope up to 57.6.
        const auto gainPosition = newest - 64.0 * age;
        const auto envelopePosition = newest - 57.6 * age;
        for (size_t band = 0; band < numBands; ++band)
        {
            const auto& history = histories[band];
            // The extent is measured upward from the middle row in sub-pixels. With a height of
            // 100 (halfHeight 49), a gain of 0.5 and a window of 0.9, it is 256 + 5644.8, about 23
            // rows.
            gainExtents[band][static_cast<size_t> (x)] = toSubPixels (256.0 + ringAt (history.gain, gainPosition) * gainWindow * halfHeight * 256.0);
            envelopes[band][static_cast<size_t> (x)].value = toSubPixels (128.0 + ringAt (history.envelope, envelopePosition) * envelopeWindow * halfHeight * 256.0);
        }
    }

    for (auto& envelope : envelopes)
    {
        for (int x = 0; x < width; ++x)
        {
            // Each column's min and max cover its neighbours clamped at the edges, so steep steps
            // join up as vertical runs.
            const auto from = static_cast<size_t> (juce::jmax (x - 1, 0));
            const auto to = static_cast<size_t> (juce::jmin (x + 1, width - 1));
            auto& column = envelope[static_cast<size_t> (x)];
            column.minimum = column.maximum = column.value;
            for (auto i = from; i <= to; ++i)
            {
                column.minimum = juce::jmin (column.minimum, envelope[i].value);
                column.maximum = juce::jmax (column.maximum, envelope[i].value);
            }
        }
    }

    // Rows: the upper half bright, the lower half a dimmer mirror.
    const auto middle = height / 2;
    const auto centre = static_cast<double> (height - 1) / 2.0;
    // The clipper bends the level curve: the exponent runs from 1 down to 0.75.
    const auto exponent = 1.0 - 0.25 * static_cast<double> (clipperAmount);
    for (int y = 0; y < height; ++y)
    {
        const auto upper = y < middle;
        // The rows mirror at the middle. With a height of 100, rows 49 and 50 both have distance
        // 0, and the row centre is 128 sub-pixels from the middle.
        const auto distance = upper ? middle - y - 1 : y - middle;
        const auto rowCentre = 256 * distance + 128;
        const auto nextRowCentre = rowCentre + 256;
        // Closeness is 0 at the centre line and 1 at the top and bottom. The lower half gets half
        // the level and a quarter of the line strength.
        const auto closeness = std::abs (centre - y) / centre;
        const auto levelScale = (upper ? 127.0 : 63.5) * juce::jlimit (0.0, 1.0, 1.1111111 * std::pow (closeness, exponent));
        const auto lineStrength = juce::jmax (std::sqrt (closeness), 0.25) * (upper ? 1.0 : 0.25);

        auto* line = reinterpret_cast<std::uint32_t*> (bitmap.getLinePointer (y));
        for (int x = 0; x < width; ++x)
        {
            const auto column = static_cast<size_t> (x);
            const auto weight = static_cast<double> (windowWeights[column]);
            // weight and the clamp stay at or below 1, so the level stays within 0..127.
            const auto level = static_cast<int> (weight * levelScale);

            int mask = 0, nextMask = 0;
            for (size_t band = 0; band < numBands; ++band)
            {
                const auto extent = gainExtents[band][column];
                // A band's bit is set while its extent reaches the row centre. The next row's
                // centre is higher, so nextMask is always a subset of mask.
                mask |= (rowCentre <= extent ? 1 : 0) << band;
                nextMask |= (nextRowCentre <= extent ? 1 : 0) << band;
            }

            auto pixel = palette[static_cast<size_t> (level * numMasks + mask)];
            // Because nextMask is a subset of mask, a difference means at least one band ends
            // here, so count is never zero.
            if (nextMask != mask)
            {
                // Bands that end inside this row cover it in part.
                int covered = 0, count = 0;
                for (size_t band = 0; band < numBands; ++band)
                {
                    if ((mask & ~nextMask & (1 << band)) != 0)
                    {
                        covered += gainExtents[band][column] - rowCentre;
                        ++count;
                    }
                }
                // The average overshoot past the row centre, below 256, weights this row's colour
                // against the next row's.
                const auto partial = static_cast<std::uint32_t> (juce::jlimit (0, 255, covered / count));
                pixel = mixWords (palette[static_cast<size_t> (level * numMasks + nextMask)], pixel, partial);
            }

            for (size_t band = 0; band < numBands; ++band)
            {
                const auto& envelope = envelopes[band][column];
                // 64-bit arithmetic, because sub-pixel values up to 2^24 times 256 would overflow
                // an int.
                const std::int64_t value = envelope.value, minimum = envelope.minimum, maximum = envelope.maximum;
                std::int64_t coverage = 256;
                // Coverage is 0 on the line and grows to 256 one row beyond its max or min. 256
                // means no line. With value and maximum both 1000 and rowCentre 1128, coverage is
                // 128.
                if (value <= rowCentre && rowCentre <= maximum + 256)
                    coverage = ((rowCentre - value) * 256) / (maximum - value + 256);
                else if (minimum - 256 <= rowCentre && rowCentre < value)
                    coverage = ((value - rowCentre) * 256) / (value - minimum + 256);

                if (coverage >= 0 && coverage < 256)
                {
                    // The line is strongest at coverage 0. The table, weight and lineStrength are
                    // each below 1, so the strength stays under 255.
                    const auto strength = static_cast<std::uint32_t> (weight * lineStrength * static_cast<double> (sqrtTable[static_cast<size_t> (255 - coverage)]) * 255.0);
                    pixel = drawLine (pixel, bandColours[band], strength);
                }
            }

            // The finished pixel is written directly as a 32-bit word.
            line[x] = pixel;
        }
    }
}
} // namespace quorvane
