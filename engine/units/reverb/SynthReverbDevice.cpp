/*
 * Runs two channels that share one mono input. Each channel sums eight damped feedback combs, read
 * at LFO-swept fractional delays, and passes the sum through four all-passes in series; process
 * mixes the two results by width and dry/wet. prepare sets the rate-scaled tunings, and update
 * derives the scaled delays, LFO speed and depth from the committed values. All combs of both
 * channels share one write index.
 */
#include "SynthReverbDevice.h"

#include "catalogue/reverb/DataModelReverbDevice.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"
#include "units/dsp/CubicInterpolation.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
    // The classic tunings at 44.1 kHz (left channel; the right adds the spread).
    constexpr std::array<int, SynthReverbDevice::combsPerChannel> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    constexpr std::array<int, SynthReverbDevice::allPassesPerChannel> allPassTunings { 556, 441, 341, 225 };

    constexpr float allPassFeedback = 0.5f;
    // The sum L + R is scaled by this before it enters every comb of both channels.
    constexpr float combInputGain = 0.015f;
    constexpr int combMask = SynthReverbDevice::combLength - 1;

    // The longest delay a cubic read may take from a comb ring (it reads two samples further back).
    constexpr float maxReadDelay = (float) (SynthReverbDevice::combLength - 3);

    // LFO rate of comb i in Hz at "mint" 0.1: alternately above and below 0.1 Hz, the right channel
    // mirrored, so no two combs sweep together.
    float lfoRate (int channel, int comb) noexcept
    {
        // Channel 0's even combs and channel 1's odd combs run fast. Comb 3 gives 0.1 - 0.033 =
        // 0.067 Hz on the left and 0.133 Hz on the right.
        const bool up = (comb % 2 == 0) == (channel == 0);
        return up ? 0.1f + 0.011f * (float) comb : 0.1f - 0.011f * (float) comb;
    }

    // Rises from 0 at phase 0 to 0.5 at phase 0.5 and falls back, for phases kept in [0, 1).
    float triangle (float phase) noexcept { return phase < 0.5f ? phase : 1.0f - phase; }

    // Keeps a read inside the ring whatever the rate and settings (a not-a-number delay reads 0).
    float clampReadDelay (float delay) noexcept { return delay >= 0.0f ? std::min (delay, maxReadDelay) : 0.0f; }
} // namespace

SynthReverbDevice::SynthReverbDevice (DataModelReverbDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      size (*this, device.getSize()),
      damping (*this, device.getDamping()),
      width (*this, device.getWidth()),
      dryWet (*this, device.getDryWet()),
      sizeSmoother (0, &size.value, size.value),
      dampingSmoother (0, &damping.value, damping.value),
      widthSmoother (0, &width.value, width.value),
      wetSmoother (0, nullptr, dryWet.value),
      on (device.getOn().committedValue),
      delayScale (device.getDelayScale().committedValue),
      modulation (device.getModulation().committedValue)
{
    addSmoother (sizeSmoother);
    addSmoother (dampingSmoother);
    addSmoother (widthSmoother);
    addSmoother (wetSmoother);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < combsPerChannel; ++i)
            channels[(size_t) c].combs[(size_t) i].lfoRate = lfoRate (c, i);

    installDirectProcessCommand (*this);
}

float SynthReverbDevice::getLfoPhaseIncrement (int channel, int comb) const noexcept
{
    return channels[(size_t) channel].combs[(size_t) comb].lfoRate * lfoIncrementFactor;
}

float SynthReverbDevice::dampingCoefficient (float dampingAmount, float engineRate) noexcept
{
    // The exponent keeps the damping per second equal at every rate. At 88.2 kHz, d = 1 gives
    // 0.4^0.5 ≈ 0.63 per sample, which over two samples is the 0.4 of 44.1 kHz.
    return std::pow (0.4f * dampingAmount, 44100.0f / engineRate);
}

void SynthReverbDevice::prepare (double engineRate)
{
    const int a = juce::roundToInt (engineRate);

    for (int c = 0; c < 2; ++c)
    {
        auto& channel = channels[(size_t) c];
        const int spread = c == 0 ? 0 : rightChannelSpread;

        for (int i = 0; i < combsPerChannel; ++i)
            channel.combs[(size_t) i].baseDelay = (float) a * (float) (combTunings[(size_t) i] + spread) * 2.2675737e-5f;

        for (int i = 0; i < allPassesPerChannel; ++i)
        {
            // Integer arithmetic, as the tunings are whole samples at 44.1 kHz; never shorter than one.
            const auto length = (size_t) std::max (1, (int) ((std::int64_t) a * (allPassTunings[(size_t) i] + spread) / 44100));
            auto& ring = channel.allPasses[(size_t) i].ring;

            // At 48 kHz the first left all-pass gets 556 × 48000 / 44100 = 605 samples. A ring is
            // reallocated, and so cleared, only when its length changes.
            if (ring.size() != length)
                ring.assign (length, 0.0f);
        }
    }

    resetState();
}

void SynthReverbDevice::resetState()
{
    for (auto& channel : channels)
    {
        for (auto& comb : channel.combs)
        {
            std::fill (comb.ring.begin(), comb.ring.end(), 0.0f);
            comb.store = 0.0f;
            comb.lfoPhase = 0.0f;
        }

        for (auto& allPass : channel.allPasses)
        {
            std::fill (allPass.ring.begin(), allPass.ring.end(), 0.0f);
            allPass.index = 0;
        }
    }

    writeIndex = 0;
}

void SynthReverbDevice::update()
{
    if (context->engineRateFloat != rate)
    {
        rate = context->engineRateFloat;
        // Makes process see the damping as changed and recompute dampingW for the new rate.
        damping0 = -1.0f; // the damping coefficient depends on the rate
    }

    for (auto& channel : channels)
        for (auto& comb : channel.combs)
            comb.scaledDelay = delayScale * comb.baseDelay;

    // At "mint" 0.1 the factor is 1 / rate, so lfoRate is a phase rate per second; "mint" 1 runs
    // every LFO ten times faster.
    lfoIncrementFactor = context->inverseEngineRateFloat * modulation * 10.0f;
    modulationDepth = rate * modulation * 0.0011337869f; // rate / 882 at full modulation
}

float SynthReverbDevice::runChannel (Channel& channel, float input, float feedback, float lfoDirection) noexcept
{
    // The triangle peaks at 0.5, so the sweep moves a read by at most 2 × depth. That is 100
    // samples at 44.1 kHz and full modulation, shorter on the left (direction -1) and longer on
    // the right.
    const float sweep = 4.0f * modulationDepth * lfoDirection;
    float sum = 0.0f;

    for (auto& comb : channel.combs)
    {
        const float tri = triangle (comb.lfoPhase);
        comb.lfoPhase += comb.lfoRate * lfoIncrementFactor;

        if (comb.lfoPhase >= 1.0f)
            comb.lfoPhase -= 1.0f;

        comb.readDelay = clampReadDelay (comb.scaledDelay - 1.0f + sweep * tri);

        comb.ring[(size_t) writeIndex] = feedback * comb.store + input;
        const float y = readCubicDelay (comb.ring.data(), combLength, writeIndex, comb.readDelay);
        // store = (1 - w) y + w store, a one-pole low-pass. w = 0 feeds y back unfiltered, and a
        // larger w damps the highs more.
        comb.store = (comb.store - y) * dampingW + y;
        sum += y;
    }

    for (auto& allPass : channel.allPasses)
    {
        const float buffered = allPass.ring[(size_t) allPass.index];
        // Each all-pass stores the buffered value times 0.5 plus its input and passes on buffered
        // minus input; its index wraps at its own length.
        allPass.ring[(size_t) allPass.index] = buffered * allPassFeedback + sum;
        sum = buffered - sum;

        if (++allPass.index == (int) allPass.ring.size())
            allPass.index = 0;
    }

    return sum;
}

void SynthReverbDevice::process()
{
    const float s = sizeSmoother.step();
    const float d = dampingSmoother.step();
    const float g = widthSmoother.step();
    const float wet = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);

    const float wetHalf = std::min (2.0f * wet, 1.0f) * 0.5f;
    const float dry = std::min (2.0f - 2.0f * wet, 1.0f);
    // Width g = 1 sends each channel only to its own side, and g = 0 sends both sides the same
    // average. Wet x = 0.75 gives wetHalf 0.5 and dry 0.5.
    const float wet1 = (1.0f + g) * wetHalf;
    const float wet2 = (1.0f - g) * wetHalf;

    // The power is only worth recomputing when the damping has moved.
    if (d != damping0)
    {
        damping0 = d;
        dampingW = dampingCoefficient (d, rate);
    }

    const float inL = inputLeft[0];
    const float inR = inputRight[0];
    const float feedback = combFeedback (s);
    const float input = (inL + inR) * combInputGain;

    const float aL = runChannel (channels[0], input, feedback, -1.0f);
    const float aR = runChannel (channels[1], input, feedback, 1.0f);
    // One index serves every comb of both channels, so it advances only after both channels have
    // run.
    writeIndex = (writeIndex + 1) & combMask;

    outputLeft[0] = aL * wet1 + aR * wet2 + dry * inL;
    outputRight[0] = aR * wet1 + aL * wet2 + dry * inR;
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
