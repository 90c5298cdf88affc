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
// calls upsample and downsample once per block, which never allocate. Both histories sit in front
// of the samples they continue, so every output reads its 64 inputs as one contiguous run and
// nothing is shifted per sample. Every dot product is sixteen partial sums, one per tap index
// modulo 16, reduced in a fixed order, so that each kernel gives the same results to the bit.
class Oversampler
{
public:
    static constexpr int numPhases = 16;
    static constexpr int numTaps = 64;
    static constexpr int largestExponent = 4;

    // The cosh window's shape parameter, and 1 / cosh of it (the window's value at its edge).
    static constexpr double windowBeta = 9.6377;
    static constexpr double inverseCoshBeta = 0.00013044578949253084;

    // The instruction sets the dot products can run on; they all compute the same.
    enum class Kernel
    {
        baseline, // SSE2, four floats per instruction
        avx       // eight floats per instruction
    };

    // The widest kernel this processor runs.
    static Kernel getFastestKernel() noexcept;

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

    // Chooses the kernel; one the processor lacks falls back to the baseline. The fastest is the
    // default.
    void setKernel (Kernel newKernel) noexcept;
    Kernel getKernel() const noexcept { return kernel; }

private:
    using Phase = std::array<float, numTaps>;

    // The input line of a channel: the numTaps - 1 previous input samples, then room for a block.
    float* upLine (size_t channel) noexcept { return upLines.data() + channel * upLineLength; }

    std::array<Phase, numPhases> upTable {};
    std::array<Phase, numPhases> downTable {};

    // The tables back to front: the kernels walk the inputs oldest first.
    std::array<Phase, numPhases> upReversed {};
    std::array<Phase, numPhases> downReversed {};

    std::vector<float> upLines;
    size_t upLineLength = 0;

    // Per channel, the last numTaps oversampled samples of the previous block (the decimator's
    // history), then the block; blockChannels point at the blocks, 64-byte aligned.
    std::vector<float> blockStorage;
    std::vector<float*> blockChannels;
    juce::dsp::AudioBlock<float> oversampledBlock;

    int blockCapacity = 0;
    int channelCapacity = 0;
    int maxExponent = 0;

    Kernel kernel = getFastestKernel();
};
} // namespace tarvex
