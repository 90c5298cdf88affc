#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace tarvex
{
// Polyphase FIR resampling of the engine's outer block loop: interpolation of the host-rate block to
// 2^e times the rate before the graph runs, and decimation back afterwards (e = 1 for 2x, 2 for 4x).
// Both directions delay by whole host-rate samples: the interpolator by 32, the decimator by
// (32 - 2^e) / 2^e, so a round trip takes 47 samples at 2x and 39 at 4x.
//
// The builder designs the tables (construction) and sizes the buffers (prepare); the audio thread
// calls upsample and downsample once per block, which never allocate. Every dot product is a 4-wide
// vector sum; the aligned and unaligned load variants sum in the same order and agree exactly.
class Oversampler
{
public:
    static constexpr int numPhases = 16;
    static constexpr int numTaps = 64;
    static constexpr int largestExponent = 4;

    // The cosh window's shape parameter, and 1 / cosh of it (the window's value at its edge).
    static constexpr double windowBeta = 9.6377;
    static constexpr double inverseCoshBeta = 0.00013044578949253084;

    // Designs the tables: up phase k interpolates at the fraction k/16 with the cutoff at the host
    // Nyquist frequency; down phase k (k >= 1) low-passes at k/16 of it; down phase 0 stays silent.
    Oversampler();

    // Builder side: room for numChannels channels of blockSize host samples at up to 2^maxExponent
    // times the rate, with cleared histories.
    void prepare (int numChannels, int blockSize, int maxExponent);

    int getChannelCapacity() const noexcept { return channelCapacity; }
    int getBlockCapacity() const noexcept { return blockCapacity; }
    int getMaxExponent() const noexcept { return maxExponent; }

    // Whether a block of this shape may be resampled at this exponent.
    bool canProcess (int numChannels, int numSamples, int exponent) const noexcept;

    // Interpolates every channel of the input into the oversampled block and returns a view of it
    // (channels x numSamples x 2^exponent). A block that does not fit gives an empty view.
    juce::dsp::AudioBlock<float> upsample (const juce::dsp::AudioBlock<const float>& input, int exponent) noexcept;

    // Decimates the oversampled block (where the graph left its output) into every channel of output.
    // A block that does not fit is left untouched.
    void downsample (const juce::dsp::AudioBlock<float>& output, int exponent) noexcept;

    // The last view upsample returned.
    const juce::dsp::AudioBlock<float>& getOversampledBlock() const noexcept { return oversampledBlock; }

    // Clears both filter histories of every channel.
    void clearHistories() noexcept;

    // taps[i] = windowed sinc at t = i + offset - 32 with the given cutoff (1 = host Nyquist),
    // normalised to unity gain at DC.
    static void computeFilterPhase (float* taps, double offset, double cutoff);

    const float* getUpPhase (int phase) const noexcept { return upTable[static_cast<size_t> (phase)].data(); }
    const float* getDownPhase (int phase) const noexcept { return downTable[static_cast<size_t> (phase)].data(); }

    // Chooses the load variant per direction; aligned loads are only ever used where the storage
    // is aligned, which prepare always makes it. The results do not depend on the choice.
    void setAlignedLoads (bool up, bool down) noexcept;
    bool usesAlignedUpLoads() const noexcept { return upAligned; }
    bool usesAlignedDownLoads() const noexcept { return downAligned; }

private:
    using Phase = std::array<float, numTaps>;

    template <bool aligned> void upsampleChannels (const juce::dsp::AudioBlock<const float>& input, int exponent) noexcept;
    template <bool aligned> void downsampleChannels (const juce::dsp::AudioBlock<float>& output, int exponent) noexcept;

    float* upHistory (size_t channel) noexcept { return histories + channel * 2 * numTaps; }
    float* downHistory (size_t channel) noexcept { return histories + (channel * 2 + 1) * numTaps; }
    bool storageIsAligned() const noexcept;

    alignas (16) std::array<Phase, numPhases> upTable {};
    alignas (16) std::array<Phase, numPhases> downTable {};

    std::vector<float> historyStorage;
    float* histories = nullptr; // per channel: the up history, then the down history; 16-byte aligned

    std::vector<float> blockStorage;
    std::vector<float*> blockChannels; // 16-byte aligned channel starts in blockStorage
    juce::dsp::AudioBlock<float> oversampledBlock;

    int blockCapacity = 0;
    int channelCapacity = 0;
    int maxExponent = 0;

    bool upAligned = false;
    bool downAligned = false;
};
} // namespace tarvex
