#pragma once

#include "processor/ProcessorSharedState.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorvane
{
/** The strip that shows, per active band, how hard the band is pushed (its output peak against
    its input peak) and what its envelope follower does: a mirrored picture scrolling outwards
    from the middle, coloured by which bands overlap, rendered pixel by pixel in software 30 times
    a second from 64 frames of history. Grey while muted, and grey and frozen when no block has
    been processed for half a second.

    It reads the processor's shared state and the band meters the processor retains, on the
    message thread and without locks; while it exists the engine feeds those meters.
*/
class QuorvaneVisualizer : public juce::AnimatedAppComponent
{
public:
    /** Wall-clock milliseconds, as the processor stamps its blocks. */
    using Clock = std::function<std::int64_t()>;

    static constexpr int framesPerSecond = 30;
    static constexpr int historyLength = 64;
    static constexpr int numBands = 3;
    static constexpr std::int64_t idleAfterMs = 500;

    explicit QuorvaneVisualizer (ProcessorSharedState&, Clock clock = {});

    /** Takes one frame of meters into the histories (the timer calls it before each repaint). */
    void update() override;
    void paint (juce::Graphics&) override;

    bool isIdle() const noexcept { return idle; }

    /** The picture of the last paint, at the display's physical pixel size. */
    const juce::Image& getImage() const noexcept { return image; }

private:
    struct BandHistory
    {
        std::array<float, historyLength> envelope {};
        std::array<float, historyLength> gain {};
        int writeIndex = 0;
    };

    struct EnvelopeColumn
    {
        int value = 0, minimum = 0, maximum = 0;
    };

    using Palette = std::array<std::uint32_t, 128 * 8>;

    void buildColourTables();
    void renderImage();
    void prepareColumns (int width, int height);
    float readClipperAmount() const;

    ProcessorSharedState& sharedState;
    const ScopedMeterReader meterReader { sharedState };
    const Clock clock;

    std::array<BandHistory, numBands> histories;
    float clipperAmount = 0.0f;
    bool idle = false;

    juce::Image image;

    // Per column of the image, reused and only grown.
    std::array<std::vector<int>, numBands> gainExtents;
    std::array<std::vector<EnvelopeColumn>, numBands> envelopes;
    std::vector<float> windowWeights;

    Palette normalPalette {};
    Palette idlePalette {};
    std::array<float, 256> sqrtTable {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneVisualizer)
};
} // namespace quorvane
