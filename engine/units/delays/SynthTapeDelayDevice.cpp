/*
 * Runs one stereo sample per call. The input is written to the tape line and read at the smoothed
 * delay. The committed filter type can route it through a state-variable filter or a pair of
 * ladder filters. It is then saturated by tanh into the feedback and mixed with the dry input.
 * update() applies a new filter type and stereo mode. Filter state is reset lazily: prepare(),
 * resetState() and type changes only set a flag that the next filtered sample acts on. prepare()
 * must run first, as it sizes the line and every filter.
 */
#include "SynthTapeDelayDevice.h"

#include "CrossfadeMix.h"
#include "catalogue/delays/DataModelTapeDelayDevice.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

#include <cmath>

namespace tarvex
{
namespace
{
using Type = DataModelTapeDelayDevice::FilterType;

// The block size the ladders are prepared for; they are then fed one sample at a time.
constexpr int ladderBlockSize = 32;

juce::dsp::LadderFilterMode ladderModeFor (int type) noexcept
{
    switch (type)
    {
        case Type::vintageLp24: return juce::dsp::LadderFilterMode::LPF24;
        case Type::vintageHp12: return juce::dsp::LadderFilterMode::HPF12;
        case Type::vintageHp24: return juce::dsp::LadderFilterMode::HPF24;
        // vintageLp12 and any other value fall to the 12 dB low-pass.
        default: return juce::dsp::LadderFilterMode::LPF12;
    }
}

// isLadder relies on the vintage types forming one contiguous range of values.
bool isLadder (int type) noexcept { return type >= Type::vintageLp12 && type <= Type::vintageHp24; }
bool isTwoStage (int type) noexcept { return type == Type::lp24 || type == Type::bp24 || type == Type::hp24; }
} // namespace

SynthTapeDelayDevice::SynthTapeDelayDevice (DataModelTapeDelayDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      timeTarget (*this, device.getDelayTime()),
      feedbackTarget (*this, device.getFeedback()),
      dryWetTarget (*this, device.getDryWet()),
      cutoffTarget (*this, device.getCutoff()),
      qTarget (*this, device.getQ()),
      driveTarget (*this, device.getDrive()),
      timeSmoother (4, &delaySeconds),
      feedbackSmoother (0, &feedbackTarget.value),
      mixSmoother (0, nullptr),
      on (device.getOn().committedValue),
      stereoMode (device.getStereoMode().committedValue),
      committedFilterType (device.getFilterType().committedValue)
{
    addSmoother (timeSmoother);
    addSmoother (feedbackSmoother);
    addSmoother (mixSmoother);
    installDirectProcessCommand (*this);
}

void SynthTapeDelayDevice::prepare (double engineRate)
{
    sampleRate = engineRate;
    line.setLength (static_cast<int> (engineRate * maxDelaySeconds + 1024.0));

    // Every filter is sized here, off the audio thread; the block update only switches types.
    filter.prepare (4, sampleRate);
    // One channel each, since left and right have separate ladder objects.
    const juce::dsp::ProcessSpec ladderSettings { sampleRate, (juce::uint32) ladderBlockSize, 1 };
    ladderLeft.prepare (ladderSettings);
    ladderRight.prepare (ladderSettings);

    // Forces update() to apply the type even when it equals the stored one, so the freshly
    // prepared filters get their mode.
    needsFilterSetup = true;
    resetState();
}

void SynthTapeDelayDevice::resetState()
{
    line.clear();
    // The filter state is not cleared here; the flag makes filterRepeat reset it on the next
    // filtered sample.
    filterResetPending = true;
}

void SynthTapeDelayDevice::update()
{
    const int type = committedFilterType;

    if (type != filterType || needsFilterSetup)
    {
        filterType = type;

        // The filter mode follows from the family range the type lies in. For ladder or off types,
        // the filter mode is left as it was, since that filter is not used.
        if (type >= Type::lp12 && type <= Type::lp24)
            filter.type = StateVariableFilter::lowPass;
        else if (type >= Type::bp12 && type <= Type::bp24)
            filter.type = StateVariableFilter::bandPass;
        else if (type >= Type::hp12 && type <= Type::hp24)
            filter.type = StateVariableFilter::highPass;

        if (isLadder (type))
        {
            ladderLeft.setMode (ladderModeFor (type));
            ladderRight.setMode (ladderModeFor (type));
        }

        filterResetPending = true;
        needsFilterSetup = false;
        filterOn = type != Type::off;
    }

    line.followStereoMode (stereoMode);
}

void SynthTapeDelayDevice::filterRepeat (float& left, float& right) noexcept
{
    const float cutoff = cutoffTarget.value;

    if (filterType >= Type::lp12 && filterType <= Type::hp24)
    {
        // Two-stage types cascade two passes per channel and give each half the resonance, so 0.8
        // becomes 0.4.
        const bool twoStages = isTwoStage (filterType);
        const float resonance = resonanceForQ (qTarget.value);
        filter.setCutoffAndResonance (cutoff, twoStages ? resonance * 0.5f : resonance);

        if (filterResetPending)
            filter.reset();

        if (twoStages)
        {
            // Left uses slots 1 then 0, and right uses 3 then 2; the single-stage path uses only 0
            // and 2.
            left = filter.processSample (0, filter.processSample (1, left));
            right = filter.processSample (2, filter.processSample (3, right));
        }
        else
        {
            left = filter.processSample (0, left);
            right = filter.processSample (2, right);
        }
    }
    else if (isLadder (filterType))
    {
        // Drive 0 gives 1 and drive 1 gives 11.
        const float drive = 10.0f * driveTarget.value + 1.0f;

        // Settings are pushed every sample, so modulation of cutoff, Q and drive applies at once.
        for (auto* ladder : { &ladderLeft, &ladderRight })
        {
            ladder->setCutoffFrequencyHz (cutoff);
            ladder->setResonance (qTarget.value);
            ladder->setDrive (drive);

            if (filterResetPending)
                ladder->reset();
        }

        left = ladderLeft.processSingleSample (left, 0);
        right = ladderRight.processSingleSample (right, 0);
    }

    // Cleared after one filtered sample, whichever filter ran.
    filterResetPending = false;
}

void SynthTapeDelayDevice::process()
{
    delaySeconds = std::min (timeTarget.value, maxDelaySeconds);
    const float seconds = timeSmoother.step();
    const float feedback = feedbackSmoother.step();
    const CrossfadeMix mix (mixSmoother.stepTowards (on ? dryWetTarget.value : 0.0f));

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];

    line.write (inLeft, inRight);

    float left, right;
    line.read (context->engineRateFloat * seconds, left, right);

    if (filterOn)
        filterRepeat (left, right);

    // The saturator handed to the line here is plain tanh, whose output never exceeds 1 in size.
    line.feedBack (left, right, feedback, [] (float v) { return std::tanh (v); });

    outputLeft[0] = mix (inLeft, left);
    outputRight[0] = mix (inRight, right);
    line.advance();

    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
