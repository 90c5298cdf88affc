#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace tarvex
{
// Passes reads through to the stream it owns, but for the header bytes in [begin, end), which it
// gives as rewrite makes them from the position and the byte read: for a header whose stated size
// the framework's reader must not trust (a FLAC length, a wrapped RIFF size).
class RewrittenHeaderStream final : public juce::InputStream
{
public:
    using Rewrite = std::function<juce::uint8 (juce::int64 position, juce::uint8 byte)>;

    RewrittenHeaderStream (std::unique_ptr<juce::InputStream> sourceStream, juce::int64 beginByte, juce::int64 endByte, Rewrite rewriteByte)
        : source (std::move (sourceStream)), begin (beginByte), end (endByte), rewrite (std::move (rewriteByte))
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

    int read (void* destination, int maxBytes) override
    {
        const auto start = source->getPosition();
        const auto bytes = std::max (0, source->read (destination, maxBytes));
        auto* const read = static_cast<juce::uint8*> (destination);
        for (auto i = std::max (start, begin); i < std::min (start + bytes, end); ++i)
            read[i - start] = rewrite (i, read[i - start]);
        return bytes;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    const juce::int64 begin, end;
    const Rewrite rewrite;

    JUCE_DECLARE_NON_COPYABLE (RewrittenHeaderStream)
};
} // namespace tarvex
