#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <vector>

namespace juce
{
class AudioProcessor;
}

namespace quorvane
{
// A host's block as the VST3 wrapper plays it: in pieces no longer than the block size the
// wrapper last prepared for. The wrapper copies a block into buffers it sized then, and some hosts
// send longer blocks than the maxSamplesPerBlock they set up; played whole, such a block would be
// written past those buffers. Played in pieces, the sound goes on as if the host had sent them one
// by one, and the plug-in sees only block sizes it was prepared for: each piece points further
// into the host's own buffers, and the host's context (its positions in samples, in quarter notes
// and in system time) is moved on to each piece's start, so that the plug-in's play head follows.
// A block no longer than that size is played as it came.
//
// A block that cannot be cut so is refused: one of negative length (nothing is touched), and an
// over-long one with more buses or channels than the plug-in has (its outputs are silenced), which
// the wrapper would not play anyway.
//
// Nothing here allocates once prepared: pieces are made in room kept for the plug-in's buses.
class BlockPieces
{
public:
    // The longest piece, and room for the plug-in's buses as they are now. Not while a block plays.
    void prepare (const juce::AudioProcessor& plugin, int longestPiece);

    // Plays the host's block through playPiece (which takes a ProcessData&), in samples of the
    // given size (a Vst::SymbolicSampleSizes); the host's context is moved on as the pieces are.
    // False when the block was refused.
    template <typename PlayPiece>
    bool play (Steinberg::Vst::ProcessData& data, Steinberg::Vst::ProcessContext& context, Steinberg::int32 sampleSize, PlayPiece&& playPiece)
    {
        if (data.numSamples >= 0 && data.numSamples <= longest)
        {
            playPiece (data);
            return true;
        }

        if (! canCut (data))
        {
            silenceOutputs (data, sampleSize);
            return false;
        }

        for (Steinberg::int32 start = 0;;)
        {
            const auto length = std::min (longest, data.numSamples - start);
            playPiece (cut (data, start, length, sampleSize));
            start += length;
            if (start >= data.numSamples)
                return true;
            moveOn (context, length);
        }
    }

private:
    struct Room
    {
        std::vector<Steinberg::Vst::AudioBusBuffers> buses;
        std::vector<Steinberg::Vst::Sample32*> channels32;
        std::vector<Steinberg::Vst::Sample64*> channels64;
    };

    bool canCut (const Steinberg::Vst::ProcessData& data) const noexcept;
    Steinberg::Vst::ProcessData& cut (const Steinberg::Vst::ProcessData& data, Steinberg::int32 start, Steinberg::int32 length, Steinberg::int32 sampleSize) noexcept;
    static void silenceOutputs (const Steinberg::Vst::ProcessData& data, Steinberg::int32 sampleSize) noexcept;
    static void moveOn (Steinberg::Vst::ProcessContext& context, Steinberg::int32 samples) noexcept;

    Steinberg::int32 longest = 0;
    Room inputs, outputs;
    Steinberg::Vst::ProcessData piece;
};
} // namespace quorvane
