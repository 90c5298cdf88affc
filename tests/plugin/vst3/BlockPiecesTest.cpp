// A host's block is played in pieces no longer than the wrapper prepared for: each piece points
// further into the host's own buffers, in order, and sees the host's context moved on to its
// start; a block that cannot be cut so is refused, its outputs silenced.

#include "vst3/BlockPieces.h"

#include "processor/DummyAudioProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quorvane
{
namespace
{
    namespace Vst = Steinberg::Vst;

    constexpr int longest = 4;

    // A host's block of stereo buses in samples of one size: one input bus, and output buses as
    // asked (the plug-in has one); the outputs start out at 7.
    template <typename Sample>
    struct HostBlock
    {
        HostBlock (int samples, int outputBuses = 1) : out ((size_t) outputBuses)
        {
            inBus = makeBus (in);
            for (auto& bus : out)
                outBuses.push_back (makeBus (bus, 7));
            data.symbolicSampleSize = sizeof (Sample) == sizeof (double) ? Vst::kSample64 : Vst::kSample32;
            data.numSamples = samples;
            data.numInputs = 1;
            data.numOutputs = outputBuses;
            data.inputs = &inBus;
            data.outputs = outBuses.data();
        }

        struct Bus
        {
            std::array<std::vector<Sample>, 2> channels;
            std::array<Sample*, 2> pointers {};
        };

        Vst::AudioBusBuffers makeBus (Bus& bus, Sample value = 0)
        {
            for (size_t c = 0; c < 2; ++c)
            {
                bus.channels[c].assign (64, value);
                bus.pointers[c] = bus.channels[c].data();
            }
            Vst::AudioBusBuffers buffers;
            buffers.numChannels = 2;
            if constexpr (sizeof (Sample) == sizeof (double))
                buffers.channelBuffers64 = bus.pointers.data();
            else
                buffers.channelBuffers32 = bus.pointers.data();
            return buffers;
        }

        static Sample** channelsOf (const Vst::AudioBusBuffers& buffers)
        {
            if constexpr (sizeof (Sample) == sizeof (double))
                return buffers.channelBuffers64;
            else
                return buffers.channelBuffers32;
        }

        Bus in;
        std::vector<Bus> out;
        Vst::AudioBusBuffers inBus;
        std::vector<Vst::AudioBusBuffers> outBuses;
        Vst::ProcessData data;
    };

    struct Piece
    {
        int numSamples;
        std::ptrdiff_t inputAt, outputAt; // where its channels point into the host's
        Vst::TSamples projectTime;
        double quarterNotes;
        Steinberg::int64 systemTime;
    };

    // The host's context at 48 kHz and 120 bpm, with positions in samples, quarter notes and time.
    Vst::ProcessContext hostContext()
    {
        Vst::ProcessContext context {};
        context.state = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kSystemTimeValid
                      | Vst::ProcessContext::kContTimeValid;
        context.sampleRate = 48000.0;
        context.tempo = 120.0;
        context.projectTimeSamples = 1000;
        context.continousTimeSamples = 5000;
        context.projectTimeMusic = 8.0;
        context.systemTime = 1'000'000'000;
        return context;
    }

    // Plays the block, each piece marking the output samples it wrote with its number (from 1).
    template <typename Sample>
    std::pair<bool, std::vector<Piece>> playPieces (HostBlock<Sample>& block, Vst::ProcessContext& context)
    {
        DummyAudioProcessor plugin;
        BlockPieces pieces;
        pieces.prepare (plugin, longest);

        std::vector<Piece> played;
        const auto taken = pieces.play (block.data, context, block.data.symbolicSampleSize, [&] (Vst::ProcessData& piece)
        {
            auto** const in = HostBlock<Sample>::channelsOf (piece.inputs[0]);
            auto** const out = HostBlock<Sample>::channelsOf (piece.outputs[0]);
            played.push_back ({ piece.numSamples, in[1] - block.in.pointers[1], out[1] - block.out[0].pointers[1],
                                context.projectTimeSamples, context.projectTimeMusic, context.systemTime });
            for (int c = 0; c < 2; ++c)
                std::fill_n (out[c], piece.numSamples, (Sample) played.size());
        });
        return { taken, played };
    }
} // namespace

// A block no longer than the longest piece is played as it came; a longer one in pieces of the
// longest and the rest, one after another through the host's buffers, each with the host's
// positions at its start; in either sample size.
template <typename Sample>
class BlockPiecesOfSamples : public testing::Test
{
};
using SampleSizes = testing::Types<float, double>;
TYPED_TEST_SUITE (BlockPiecesOfSamples, SampleSizes);

TYPED_TEST (BlockPiecesOfSamples, PlayOneAfterAnotherThroughTheHostsBuffers)
{
    {
        HostBlock<TypeParam> block (longest);
        auto context = hostContext();
        const auto [taken, played] = playPieces (block, context);
        EXPECT_TRUE (taken);
        ASSERT_EQ (played.size(), 1u);
        EXPECT_EQ (played[0].numSamples, longest);
        EXPECT_EQ (played[0].inputAt, 0);
        EXPECT_EQ (played[0].projectTime, 1000);
    }

    HostBlock<TypeParam> block (2 * longest + 2);
    auto context = hostContext();
    const auto [taken, played] = playPieces (block, context);
    EXPECT_TRUE (taken);
    const int lengths[] = { longest, longest, 2 };
    ASSERT_EQ (played.size(), std::size (lengths));
    int start = 0;
    for (size_t p = 0; p < played.size(); ++p)
    {
        SCOPED_TRACE ("piece " + std::to_string (p));
        EXPECT_EQ (played[p].numSamples, lengths[p]);
        EXPECT_EQ (played[p].inputAt, start);
        EXPECT_EQ (played[p].outputAt, start);
        EXPECT_EQ (played[p].projectTime, 1000 + start);
        EXPECT_DOUBLE_EQ (played[p].quarterNotes, 8.0 + start * 2.0 / 48000.0); // 2 quarter notes a second
        EXPECT_EQ (played[p].systemTime, 1'000'000'000 + (Steinberg::int64) (start * 1.0e9 / 48000.0));
        for (int i = start; i < start + lengths[p]; ++i)
            for (size_t c = 0; c < 2; ++c)
                EXPECT_EQ (block.out[0].channels[c][(size_t) i], (TypeParam) (p + 1)) << "sample " << i;
        start += lengths[p];
    }
    EXPECT_EQ (block.out[0].channels[0][(size_t) start], (TypeParam) 7) << "past the block";
    EXPECT_EQ (context.continousTimeSamples, 5000 + 2 * longest);
}

// Blocks that cannot be cut are refused without a piece played: one of negative length leaves
// everything as it was; an over-long one with buses the plug-in does not have has every output
// silenced over its length.
TEST (BlockPieces, BlocksThatCannotBeCutAreRefused)
{
    const struct
    {
        const char* what;
        int samples, outputBuses;
        float outputAfter;
    } cases[] = { { "negative length", -1, 1, 7.0f }, { "a bus more", 2 * longest, 2, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostBlock<float> block (c.samples, c.outputBuses);
        auto context = hostContext();
        const auto [taken, played] = playPieces (block, context);
        EXPECT_FALSE (taken);
        EXPECT_TRUE (played.empty());
        for (const auto& bus : block.out)
            for (const auto& channel : bus.channels)
                EXPECT_EQ (channel[0], c.outputAfter);
        EXPECT_EQ (block.out[0].channels[0][2 * longest], 7.0f) << "past the block";
        EXPECT_EQ (context.projectTimeSamples, 1000);
    }
}
} // namespace quorvane
