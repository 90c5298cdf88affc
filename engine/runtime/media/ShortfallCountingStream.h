#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tarvex
{
// Passes reads through to the stream it owns, counting the bytes asked for beyond its end. The
// framework's readers of the uncompressed formats read silence for whatever a file lacks of the
// length its header states: the bytes they asked for and did not get tell how many frames that
// was. The sample cache and the render hosts' file inputs both read through one, so that they
// agree on what a file cut short holds.
class ShortfallCountingStream final : public juce::InputStream
{
public:
    explicit ShortfallCountingStream (std::unique_ptr<juce::InputStream> sourceStream) : source (std::move (sourceStream)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

    int read (void* destination, int maxBytes) override
    {
        const auto bytes = std::max (0, source->read (destination, maxBytes));
        shortfall += maxBytes - bytes;
        return bytes;
    }

    // The bytes asked for and not had since the last reset.
    juce::int64 getShortfall() const noexcept { return shortfall; }
    void resetShortfall() noexcept { shortfall = 0; }

    // The frames of frameBytes each that a shortfall lacked; a frame had in part counts as lacking.
    static juce::int64 framesLacking (juce::int64 shortfallBytes, int frameBytes) noexcept
    {
        return frameBytes > 0 ? (shortfallBytes + frameBytes - 1) / frameBytes : 0;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    juce::int64 shortfall = 0;

    JUCE_DECLARE_NON_COPYABLE (ShortfallCountingStream)
};
} // namespace tarvex
