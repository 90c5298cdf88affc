#include "SpectralPitchChannel.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

double wrapToPi (double phase) noexcept
{
    auto g = (long) (phase / pi);
    g += g % 2;
    return phase - pi * (double) g;
}
} // namespace

void SpectralPitchChannel::reserve (int shortFrameSize, int longFrameSize)
{
    reservedSizes = { shortFrameSize, longFrameSize };
    for (size_t i = 0; i < processors.size(); ++i)
        processors[i] = std::make_unique<StftProcessor> (reservedSizes[i], reservedSizes[i] / 4, 2);

    const auto largest = (size_t) std::max (shortFrameSize, longFrameSize);
    copy.assign (2 * largest, 0.0f);
    frame.assign (largest, 0.0f);
    resampled.assign (2 * largest + 4, 0.0f);

    prepare (longFrameSize);
}

void SpectralPitchChannel::prepare (int newFrameSize) noexcept
{
    const size_t which = newFrameSize == reservedSizes[0] ? 0 : 1;
    stft = processors[which].get();
    frameSize = reservedSizes[which];
    stft->reset();
    std::fill (resampled.begin(), resampled.end(), 0.0f);
    counter = 0;
    hop = frameSize / 4;
}

int SpectralPitchChannel::hopFor (int n, float ratio) noexcept
{
    return std::max (1, (int) ((float) n * 0.25f / ratio));
}

void SpectralPitchChannel::restartHop (float ratio) noexcept
{
    hop = hopFor (frameSize, ratio);
    counter = 0;
}

float SpectralPitchChannel::process (float input, float ratio) noexcept
{
    if (stft == nullptr)
        return 0.0f;

    const float y = stft->exchangeSample (input);

    if (++counter >= hop)
    {
        processFrame();
        restartHop (ratio);
    }

    return y;
}

void SpectralPitchChannel::processFrame() noexcept
{
    const int n = frameSize;
    const double e = 0.25 * n / hop;

    const float* const previous = stft->analyseExtraInput (1, -n / 4);
    const float* const current = stft->analyseExtraInput (0, 0);
    float* const synthesised = stft->getScratch();

    std::copy_n (synthesised, 2 * n, copy.data());
    synthesised[0] = synthesised[1] = 0.0f;

    for (int j = 1; j <= n / 2 - 2; ++j)
    {
        // The phase the previous synthesis frame left in this bin (its neighbours subtracted, as
        // a Hann-windowed peak has them in opposite phase), advanced as the input advanced.
        const double neighbourRe = (j > 1 ? copy[(size_t) (2 * j - 2)] : 0.0f) + copy[(size_t) (2 * j + 2)];
        const double neighbourIm = (j > 1 ? copy[(size_t) (2 * j - 1)] : 0.0f) + copy[(size_t) (2 * j + 3)];
        const double synthesisPhase = std::atan2 (copy[(size_t) (2 * j + 1)] - neighbourIm, copy[(size_t) (2 * j)] - neighbourRe);

        const double re = current[2 * j], im = current[2 * j + 1];
        const double advance = std::atan2 (im, re) - std::atan2 ((double) previous[2 * j + 1], (double) previous[2 * j]);
        const double phase = wrapToPi (synthesisPhase + advance);
        const double magnitude = std::sqrt (re * re + im * im);

        synthesised[2 * j] = (float) (magnitude * std::cos (phase));
        synthesised[2 * j + 1] = (float) (magnitude * std::sin (phase));
    }

    float* const synthesis = stft->getSynthesis();
    performFft (stft->getSetup(), synthesised, synthesis, stft->getFftWork(), FftDirection::inverse);

    const float* const window = stft->getWindow();
    const float normalisation = stft->getNormalisation();
    for (int i = 0; i < n; ++i)
        frame[(size_t) i] = normalisation * synthesis[2 * i] * window[i];

    // Zeros are fed past the frame's end, which the interpolator reaches at the last outputs.
    const int produced = std::min ((int) (n / e) + (int) (2.0 * e), (int) resampled.size());
    interpolator.reset();
    interpolator.process (e, frame.data(), resampled.data(), produced, n, 0);

    const int skip = (int) (2.0 * e);
    const int count = std::min ((int) (n / e), produced - skip);

    // Centred N samples after the analysed frame's centre, so that the wet path is the input N
    // samples late at any shift up and the device's delay line makes it exactly its latency. A
    // frame stretched longer than N (a shift down) cannot start before the read position and
    // lands up to N / 2 later (an octave down).
    stft->addToOutput (resampled.data() + skip, count, std::max (n / 2 - count / 2, 0));
}
} // namespace tarvex
