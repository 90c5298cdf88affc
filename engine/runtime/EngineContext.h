#pragma once

#include "media/AwaitedAnswers.h"
#include "HostValues.h"
#include "OfflineWait.h"
#include "TransportInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace tarvex
{
// The block of shared values every runtime unit and modulation target of one runtime reads through
// a plain pointer. Only the audio thread writes it (or a thread that holds the audio thread out), so
// nothing in it is locked or atomic, but for the stop of the offline waits.
class EngineContext
{
public:
    static constexpr int numSmoothingSlots = 5;
    static constexpr int numMidiControllers = 128;
    static constexpr int defaultAuditionCapacity = 4096;

    EngineContext();

    // Stores a new engine rate with everything derived from it; a call with the stored rate does
    // nothing. A rate that is not positive leaves every rate field and coefficient at 0, so that
    // smoothers bound to the context hold still instead of stepping by infinity.
    void setEngineRate (double newEngineRate);

    // The smoothing-coefficient slot a smoother of the given speed reads: speed 1 the fastest
    // (256 / r), 4 the slowest (10 / r), 0 or anything else the near-instant 1102.5 / r.
    static int smoothingSlotForSpeed (int speed) noexcept;
    const float* smoothingCoefficientForSpeed (int speed) const noexcept;

    // Note input: a controller value 0..127 and a 14-bit pitch-wheel value 0..16383.
    void setMidiController (int controllerNumber, int value) noexcept;
    void setPitchWheel (int value14) noexcept;

    // Builder side: makes room for the longest working block (host block times oversampling
    // factor), so that starting a block never allocates.
    void reserveAuditionCapacity (int numSamples);
    int getAuditionCapacity() const noexcept { return auditionCapacity; }

    // Audio side, at each block start: the audition buffer becomes one cleared channel of the
    // working length. Never allocates; a block longer than the reserved room is cut to it.
    void startAuditionBlock (int numSamples) noexcept;

    //==============================================================================
    const TransportInfo* transport = nullptr;

    double engineRate = 0.0;
    double inverseEngineRate = 0.0;
    float engineRateFloat = 0.0f;
    float inverseEngineRateFloat = 0.0f;

    // Per-sample step coefficients, slot order 10 / r, 33.075 / r, 100 / r, 256 / r, 1102.5 / r.
    std::array<float, numSmoothingSlots> smoothingCoefficients {};

    // The pole of a one-pole DC blocker at 10 Hz.
    float dcBlockerCoefficient = 0.0f;

    bool nonRealtime = false;
    // Offline waits that gave up at OfflineWait's limit since construction; a render reports them.
    int offlineWaitsExpired = 0;
    // Offline waits for a file that ended because the file does not answer; a render reports them.
    int offlineWaitsUnanswered = 0;
    // While set, the engine's offline waits end without their answer: set by any thread when the
    // engine is released or goes, cleared when it is prepared.
    std::atomic<bool> offlineWaitsStopped { false };

    // Offline, the units that asked for a file or a response in this block's update; the engine
    // processor has them wait once every update has run.
    AwaitedAnswers awaitedAnswers;

    // An offline wait of this engine for answered(): see OfflineWait::wait. One that reaches the
    // limit is counted.
    template <typename Answered>
    OfflineWait::Outcome waitOffline (Answered&& answered)
    {
        return OfflineWait::wait (std::forward<Answered> (answered), offlineWaitsExpired, &offlineWaitsStopped);
    }

    // An offline wait for a file: as waitOffline, but it also ends, counted, once unanswered()
    // holds (the file does not answer; all that wait for it then end alike, so a render waits once
    // for such a file, however many units ask for it).
    template <typename Answered, typename Unanswered>
    OfflineWait::Outcome waitOfflineForFile (Answered&& answered, Unanswered&& unanswered)
    {
        bool gaveUp = false;
        const auto outcome = waitOffline ([&]
        {
            if (answered())
                return true;
            gaveUp = unanswered();
            return gaveUp;
        });

        if (outcome != OfflineWait::Outcome::answered || ! gaveUp)
            return outcome;
        ++offlineWaitsUnanswered;
        return OfflineWait::Outcome::unanswered;
    }
    bool monoVoiceMode = false;
    bool autoFade = false;

    std::int32_t sampleIndex = 0;

    HostValues hostValues;

    bool triggerAudition = false;
    juce::AudioBuffer<float> auditionBuffer;

    std::array<float, numMidiControllers> midiControllers {};
    float pitchBend = 0.0f;

private:
    int auditionCapacity = 0;

    JUCE_DECLARE_NON_COPYABLE (EngineContext)
};
} // namespace tarvex
