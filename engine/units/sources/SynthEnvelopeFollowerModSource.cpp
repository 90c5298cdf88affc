/*
 * Tracks the level of the stereo input in dB and turns it into a 0..1 modulation value. update
 * reads the committed settings into gain, hold length and attack and release coefficients, sets up
 * the pre-filter, and picks one of eight compiled paths by filter, detector and dB mode. Each
 * sample takes and clears the input, may filter it, detects and converts it to dB, then moves the
 * level by attack, hold or release and shapes it, keeping the shaped value until the level
 * changes. processEach runs a group stage by stage when all its followers share a path.
 */
#include "SynthEnvelopeFollowerModSource.h"

#include "catalogue/sources/DataModelEnvelopeFollowerModSource.h"
#include "runtime/EngineContext.h"
#include "runtime/SanitisedInput.h"
#include "units/DirectProcessCommand.h"
#include "units/dsp/FastPowLog.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvex
{
namespace
{
    // What the log gives for a full-scale input, the most the detector reads outside dB mode.
    const float fullScaleDecibels = fastPowLog::gainToDecibels (1.0f, SynthEnvelopeFollowerModSource::silenceDecibels);

    // Unit i of a run that holds only followers.
    SynthEnvelopeFollowerModSource& followerAt (SynthUnitBase* const* units, size_t i) noexcept
    {
        // Relies on the caller passing only followers; the cast does not check.
        return static_cast<SynthEnvelopeFollowerModSource&> (*units[i]);
    }
} // namespace

SynthEnvelopeFollowerModSource::SynthEnvelopeFollowerModSource (DataModelEnvelopeFollowerModSource& source)
    : SynthModSourceBase (source, source.outputValue),
      document (source),
      preFilterFrequencyValue (source.getPreFilterFrequency().committedValue),
      preFilterFrequency (2, nullptr, source.getPreFilterFrequency().committedValue)
{
    addSmoother (preFilterFrequency);
    installDirectProcessCommand (*this);
}

void SynthEnvelopeFollowerModSource::prepare (double engineRate)
{
    display.setRate (engineRate);
    display.restart();
    preFilter.prepare (engineRate);
}

void SynthEnvelopeFollowerModSource::resetState()
{
    // At -120 dB the level lies below silence, so in linear mode the shaped input at rest is
    // curve.apply (0).
    level = restingLevel;
    modulationOutputs[0] = 0.0f;
    // A coefficient of 0 makes follow step straight to its input.
    attack = release = 0.0f; // until the next update
    holdCounter = 0;
    // NaN equals no level, so the first follow after this reshapes.
    shapedLevel = std::numeric_limits<float>::quiet_NaN();
    detector.reset();
    preFilter.reset();
}

void SynthEnvelopeFollowerModSource::update()
{
    const double rate = context->engineRate;
    const float gainDecibels = document.getGain().committedValue;

    // Halved because the input is left + right: 0 dB gives 0.5, and -100 dB or below gives 0.
    inputGain = juce::Decibels::decibelsToGain (gainDecibels, silenceDecibels) * 0.5f;
    offset = document.getOffset().committedValue;
    dbFrom = document.getRangeFrom().committedValue;
    dbTo = document.getRangeTo().committedValue;
    // In samples, e.g. 0.01 s at 48 kHz holds for 480.
    holdLength = juce::roundToInt (document.getHold().committedValue.get() * rate);

    curve.setShape (document.getResponseShapeType().committedValue, document.getResponseShape().committedValue, false);
    // A new shape makes the cached output stale.
    shapedLevel = std::numeric_limits<float>::quiet_NaN();

    attack = timeCoefficient (document.getAttack().committedValue, rate);
    release = timeCoefficient (document.getRelease().committedValue, rate);

    preFilter.update (document.getPreFilterType().committedValue, document.getPreFilterAudition()->committedValue, *context);

    // Off, the frequency follows its value at once, so switching the filter on starts there.
    preFilterFrequency.setSmoothingEnabled (preFilter.isOn());

    highQuality = document.getHighQuality().committedValue;
    decibelMode = document.getDecibelMode().committedValue;
    // Audition alone also takes the filtered path, since filter passes the signal on to it.
    path = &choosePath (preFilter.isOn() || preFilter.isAuditioning(), highQuality, decibelMode);
}

// The per-sample steps are inline: process runs once per sample for every follower.
inline float SynthEnvelopeFollowerModSource::filter (float a) noexcept
{
    if (preFilter.isOn())
        a = preFilter.process (a, preFilterFrequency.value);

    if (preFilter.isAuditioning())
        FollowerPreFilter::audition (*context, a);

    return a;
}

template <bool analytic>
inline float SynthEnvelopeFollowerModSource::detect (float a) noexcept
{
    if constexpr (analytic)
        return detector.process (a);
    else
        return std::abs (a);
}

template <bool decibels>
inline float SynthEnvelopeFollowerModSource::inputDecibels (float detected) const noexcept
{
    // The detector sees left + right: half of it is full scale in dB mode.
    if constexpr (decibels)
    {
        return fastPowLog::gainToDecibels (detected * 0.5f, silenceDecibels);
    }
    else
    {
        // At and above full scale the input is full scale: a loud input held there skips the log.
        const float v = detected * inputGain + offset;
        // With 0 dB gain (inputGain 0.5) and offset 0, a summed peak of 2 gives v = 1 and reads
        // full scale.
        return v >= 1.0f ? fullScaleDecibels : fastPowLog::gainToDecibels (v, silenceDecibels);
    }
}

inline float SynthEnvelopeFollowerModSource::windowPosition() const noexcept
{
    // From -48 to 0, a level of -24 gives 0.5; with the ends swapped (from 0, to -48) a level of
    // -12 gives 1 - 36 / 48 = 0.25, so a louder input lowers the output.
    if (dbFrom < dbTo)
        return juce::jlimit (0.0f, 1.0f, (level - dbFrom) / (dbTo - dbFrom));

    return juce::jlimit (0.0f, 1.0f, 1.0f - (level - dbTo) / (dbFrom - dbTo));
}

template <bool decibels>
inline float SynthEnvelopeFollowerModSource::shapedOutput() const noexcept
{
    // Linear mode turns the level back into an amplitude, 10^(level / 20), and reads 0 below
    // silence; dB mode reads 0 when the window has no width, which keeps the division out.
    if constexpr (! decibels)
        return curve.apply (level > silenceDecibels ? fastPowLog::powerOfTen (level / 20.0f) : 0.0f);
    else
        return dbFrom != dbTo ? curve.apply (windowPosition()) : 0.0f;
}

inline float SynthEnvelopeFollowerModSource::takeInput() noexcept
{
    // Sanitised as the engine takes its input, so that no filter or detector state turns non-finite.
    const float a = sanitisedStereoSum (inputLeft[0], inputRight[0]);
    // Cleared once read, so the next sample's input starts from zero.
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;

    // Stepped whether the filter is on or not, so that switching it on starts where it is.
    preFilterFrequency.stepTowards (preFilterFrequencyValue);
    return a;
}

template <bool decibels>
inline void SynthEnvelopeFollowerModSource::follow (float x) noexcept
{
    // A rising input restarts the hold and moves by the attack; a falling one waits out holdLength
    // samples before the release acts.
    if (x > level)
    {
        holdCounter = holdLength;
        // One pole: level + (x - level) x (1 - attack), so a coefficient of 0 lands on x at once.
        level = (level - x) * attack + x;
    }
    else if (holdCounter > 0)
    {
        --holdCounter;
    }
    else
    {
        level = (level - x) * release + x;
    }

    if (level != shapedLevel)
    {
        shapedLevel = level;
        shapedLevelOutput = shapedOutput<decibels>();
    }

    modulationOutputs[0] = shapedLevelOutput;

    // The history gets one value per display step, not one per sample.
    if (display.tick())
        document.history.write (shapedLevelOutput);
}

template <bool filtered, bool analytic, bool decibels>
inline void SynthEnvelopeFollowerModSource::processSample() noexcept
{
    float a = takeInput();

    if constexpr (filtered)
        a = filter (a);

    follow<decibels> (inputDecibels<decibels> (detect<analytic> (a)));
}

void SynthEnvelopeFollowerModSource::processEach (SynthUnitBase* const* units, size_t numUnits) noexcept
{
    // A group can share its path's each only if all members chose the same path, the first one's.
    const auto follower = [units] (size_t i) -> SynthEnvelopeFollowerModSource& { return followerAt (units, i); };
    const auto* shared = numUnits > 0 ? follower (0).path : nullptr;

    for (size_t i = 1; i < numUnits; ++i)
    {
        // Followers on different paths run one after the other.
        if (follower (i).path != shared)
        {
            // Mixed settings: each follower runs its own path in turn.
            for (size_t j = 0; j < numUnits; ++j)
                follower (j).path->one (follower (j));

            return;
        }
    }

    // An empty group does nothing.
    if (shared != nullptr)
        shared->each (units, numUnits);
}

template <bool filtered, bool analytic, bool decibels>
void SynthEnvelopeFollowerModSource::processPath (SynthEnvelopeFollowerModSource& follower) noexcept
{
    follower.processSample<filtered, analytic, decibels>();
}

template <bool filtered, bool analytic, bool decibels>
void SynthEnvelopeFollowerModSource::processEachPath (SynthUnitBase* const* units, size_t numUnits) noexcept
{
    constexpr auto maxUnits = (size_t) ProcessEachRecord::maxUnits;
    // One detected value per follower on the stack, so at most maxUnits of the group run here.
    std::array<float, maxUnits> x;
    numUnits = std::min (numUnits, maxUnits);

    for (size_t i = 0; i < numUnits; ++i)
    {
        auto& follower = followerAt (units, i);
        float a = follower.takeInput();

        if constexpr (filtered)
            a = follower.filter (a);

        x[i] = follower.detect<analytic> (a);
    }

    // The dB conversion runs for all followers before any level moves, so their logs overlap.
    for (size_t i = 0; i < numUnits; ++i)
        x[i] = followerAt (units, i).inputDecibels<decibels> (x[i]);

    for (size_t i = 0; i < numUnits; ++i)
        followerAt (units, i).follow<decibels> (x[i]);
}

const SynthEnvelopeFollowerModSource::Path& SynthEnvelopeFollowerModSource::choosePath (bool filtered, bool analytic,
                                                                                      bool decibels) noexcept
{
    static constexpr std::array<Path, 8> paths {
        Path { &processPath<false, false, false>, &processEachPath<false, false, false> },
        Path { &processPath<false, false, true>, &processEachPath<false, false, true> },
        Path { &processPath<false, true, false>, &processEachPath<false, true, false> },
        Path { &processPath<false, true, true>, &processEachPath<false, true, true> },
        Path { &processPath<true, false, false>, &processEachPath<true, false, false> },
        Path { &processPath<true, false, true>, &processEachPath<true, false, true> },
        Path { &processPath<true, true, false>, &processEachPath<true, true, false> },
        Path { &processPath<true, true, true>, &processEachPath<true, true, true> }
    };

    // Filtered adds 4, analytic 2, dB 1: no filter, high quality, linear gives 2,
    // processPath<false, true, false>, the path a new follower starts with.
    return paths[(filtered ? 4u : 0u) + (analytic ? 2u : 0u) + (decibels ? 1u : 0u)];
}

void SynthEnvelopeFollowerModSource::process()
{
    path->one (*this);
}
} // namespace tarvex
