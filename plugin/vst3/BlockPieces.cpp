/*
 * Plays an over-long host block in pieces. prepare sizes room for the plug-in's buses from their
 * last enabled layouts; canCut checks that the host's buses fit that room; cut rewrites a copy of
 * the host's ProcessData so that each channel pointer starts further into the host's own buffers;
 * moveOn carries the host's context on between pieces; silenceOutputs zeroes the outputs of a
 * refused block. prepare must come before any block plays, and cut only runs once canCut has
 * passed.
 */
#include "BlockPieces.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

namespace quorvane
{
namespace Vst = Steinberg::Vst;

namespace
{
    // The buses' channels as the wrapper maps them: the layout each bus last had enabled.
    int channelsOfBuses (const juce::AudioProcessor& plugin, bool isInput)
    {
        // Channels summed over every bus, e.g. a stereo input plus a mono sidechain gives 3; both
        // channel pointer rooms are sized from this.
        int channels = 0;
        for (int bus = 0; bus < plugin.getBusCount (isInput); ++bus)
            channels += plugin.getBus (isInput, bus)->getLastEnabledLayout().size();
        return channels;
    }

    // Whether the host's buses fit the room kept for them.
    template <typename Room>
    bool fits (const Vst::AudioBusBuffers* buses, Steinberg::int32 count, const Room& room) noexcept
    {
        // A negative count, more buses than were prepared, or a missing bus array with buses
        // counted would make pieceOf write past room.buses or read through null.
        if (count < 0 || (size_t) count > room.buses.size() || (count > 0 && buses == nullptr))
            return false;

        size_t channels = 0;
        for (Steinberg::int32 bus = 0; bus < count; ++bus)
        {
            if (buses[bus].numChannels < 0)
                return false;
            channels += (size_t) buses[bus].numChannels;
        }
        // Both channel rooms get the same size in prepare, so checking the 32-bit one covers the
        // 64-bit one too.
        return channels <= room.channels32.size();
    }

    // The host's channel pointers from `start` on, in the room from `next` on; none where the host
    // gave none.
    template <typename Sample>
    Sample** pointFrom (Sample** host, Steinberg::int32 channels, std::vector<Sample*>& room, size_t& next, Steinberg::int32 start) noexcept
    {
        if (host == nullptr)
            return nullptr;

        // next runs on across buses, so each bus takes the slots after the last one's: two stereo
        // buses use slots 0–1 and 2–3.
        auto* const first = room.data() + next;
        for (Steinberg::int32 channel = 0; channel < channels; ++channel)
            room[next++] = host[channel] != nullptr ? host[channel] + start : nullptr;
        return first;
    }

    // The host's buses, as a piece from `start` on sees them.
    template <typename Room>
    Vst::AudioBusBuffers* pieceOf (const Vst::AudioBusBuffers* buses, Steinberg::int32 count, Room& room,
                                   Steinberg::int32 start, Steinberg::int32 sampleSize) noexcept
    {
        if (buses == nullptr)
            return nullptr;

        size_t next = 0;
        for (Steinberg::int32 bus = 0; bus < count; ++bus)
        {
            // The whole bus is copied (channel count, silence flags); only the pointer array for
            // the sample size in use is replaced, and the other keeps the host's pointers.
            auto& piece = room.buses[(size_t) bus] = buses[bus];
            if (sampleSize == Vst::kSample64)
                piece.channelBuffers64 = pointFrom (buses[bus].channelBuffers64, piece.numChannels, room.channels64, next, start);
            else
                piece.channelBuffers32 = pointFrom (buses[bus].channelBuffers32, piece.numChannels, room.channels32, next, start);
        }
        return room.buses.data();
    }
} // namespace

void BlockPieces::prepare (const juce::AudioProcessor& plugin, int longestPiece)
{
    longest = longestPiece;

    for (const bool isInput : { true, false })
    {
        auto& room = isInput ? inputs : outputs;
        const auto channels = (size_t) channelsOfBuses (plugin, isInput);
        room.buses.resize ((size_t) plugin.getBusCount (isInput));
        room.channels32.resize (channels);
        room.channels64.resize (channels);
    }
}

bool BlockPieces::canCut (const Vst::ProcessData& data) const noexcept
{
    // A longest of zero, as before prepare, would make play loop on pieces of no length; such a
    // block is refused instead.
    return longest >= 1 && data.numSamples > longest
        && fits (data.inputs, data.numInputs, inputs) && fits (data.outputs, data.numOutputs, outputs);
}

Vst::ProcessData& BlockPieces::cut (const Vst::ProcessData& data, Steinberg::int32 start, Steinberg::int32 length, Steinberg::int32 sampleSize) noexcept
{
    // Every other field is the host's, the context pointer included, which play moves on between
    // pieces.
    piece = data;
    piece.numSamples = length;
    piece.inputs = pieceOf (data.inputs, data.numInputs, inputs, start, sampleSize);
    piece.outputs = pieceOf (data.outputs, data.numOutputs, outputs, start, sampleSize);
    return piece;
}

void BlockPieces::silenceOutputs (const Vst::ProcessData& data, Steinberg::int32 sampleSize) noexcept
{
    // A block of negative length is left untouched.
    if (data.numSamples <= 0 || data.outputs == nullptr)
        return;

    for (Steinberg::int32 bus = 0; bus < data.numOutputs; ++bus)
    {
        const auto& buffers = data.outputs[bus];
        for (Steinberg::int32 channel = 0; channel < buffers.numChannels; ++channel)
        {
            if (sampleSize == Vst::kSample64)
            {
                if (buffers.channelBuffers64 != nullptr && buffers.channelBuffers64[channel] != nullptr)
                    std::fill_n (buffers.channelBuffers64[channel], data.numSamples, 0.0);
            }
            else if (buffers.channelBuffers32 != nullptr && buffers.channelBuffers32[channel] != nullptr)
            {
                std::fill_n (buffers.channelBuffers32[channel], data.numSamples, 0.0f);
            }
        }
    }
}

void BlockPieces::moveOn (Vst::ProcessContext& context, Steinberg::int32 samples) noexcept
{
    // Sample positions move on whatever the rate.
    context.projectTimeSamples += samples;
    context.continousTimeSamples += samples;

    // Written negated so that a NaN rate also stops here, before the division by it.
    if (! (context.sampleRate > 0.0))
        return;

    // For example, 512 samples at 48000 Hz is about 0.010667 s: at 120 bpm the music position
    // gains about 0.02133 quarter notes, and system time gains 10666666 ns after truncation.
    const auto seconds = samples / context.sampleRate;
    const auto valid = [&context] (Steinberg::uint32 flags) { return (context.state & flags) == flags; };
    if (valid (Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTempoValid))
        context.projectTimeMusic += seconds * context.tempo / 60.0;
    if (valid (Vst::ProcessContext::kSystemTimeValid))
        context.systemTime += (Steinberg::int64) (seconds * 1.0e9);
}
} // namespace quorvane
