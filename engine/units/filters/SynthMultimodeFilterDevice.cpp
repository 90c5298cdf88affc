/*
 * Runs one of two filter engines per sample, chosen by a response that update derives from the
 * committed type. One engine is the state-variable filter in one or two cascaded stages per
 * channel; the other is a ladder per channel. prepare does all the allocating. update reconfigures
 * and clears only when the rate or type differs from what it last saw. resetState reapplies the
 * type and sets primed to false, so the next process call clears the filters before its first
 * sample. The wet mix comes last.
 */
#include "SynthMultimodeFilterDevice.h"

#include "catalogue/filters/DataModelMultimodeFilterDevice.h"
#include "runtime/EngineContext.h"

namespace tarvex
{
namespace
{
// The block size the ladders are prepared with; process feeds them one sample at a time.
constexpr int maxLadderBlock = 32;
} // namespace

SynthMultimodeFilterDevice::SynthMultimodeFilterDevice (DataModelMultimodeFilterDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      cutoff (*this, device.getCutoff()),
      q (*this, device.getQ()),
      drive (*this, device.getDrive()),
      dryWet (*this, device.getDryWet()),
      wetSmoother (0, nullptr, dryWet.value),
      on (device.getOn().committedValue),
      filterTypeValue (device.getFilterType().committedValue)
{
    addSmoother (wetSmoother);
}

SynthMultimodeFilterDevice::Response SynthMultimodeFilterDevice::responseOf (int type) noexcept
{
    using T = DataModelMultimodeFilterDevice;
    using Mode = juce::dsp::LadderFilterMode;

    // An odd type number cascades two state-variable stages.
    const auto stateVariable = [type] (int outputType) { return Response { Engine::stateVariable, outputType, type % 2 == 1 }; };
    // Ladder responses leave twoStages false; their outputType is never read.
    const auto ladder = [] (Mode mode) { return Response { Engine::ladder, StateVariableFilter::lowPass, false, mode }; };

    switch (type)
    {
        case T::lowPass12:
        case T::lowPass24:         return stateVariable (StateVariableFilter::lowPass);
        case T::bandPass12:
        case T::bandPass24:        return stateVariable (StateVariableFilter::bandPass);
        case T::highPass12:
        case T::highPass24:        return stateVariable (StateVariableFilter::highPass);
        case T::vintageLowPass12:  return ladder (Mode::LPF12);
        case T::vintageLowPass24:  return ladder (Mode::LPF24);
        case T::vintageBandPass12: return ladder (Mode::BPF12);
        case T::vintageBandPass24: return ladder (Mode::BPF24);
        case T::vintageHighPass12: return ladder (Mode::HPF12);
        case T::vintageHighPass24: return ladder (Mode::HPF24);
        case T::notch12:
        case T::notch24:           return stateVariable (StateVariableFilter::notch);
        case T::allPass12:
        case T::allPass24:         return stateVariable (StateVariableFilter::allPass);
        // An unknown type gets engine none, so process leaves left and right equal to the input
        // and the output equals the input whatever w is.
        default:                   return {};
    }
}

void SynthMultimodeFilterDevice::prepare (double engineRate)
{
    // Everything that allocates happens here, on the builder thread: the per-block update only
    // sets the type and the rate and clears.
    stateVariable.prepare (4, engineRate);

    for (auto& ladder : ladders)
        ladder.prepare ({ engineRate, (juce::uint32) maxLadderBlock, 1 });

    // No real rate equals 0, so the first update always takes the setup branch.
    filterRate = 0.0; // the first update sets the type up
    resetState();
}

void SynthMultimodeFilterDevice::applyType() noexcept
{
    response = responseOf (filterType);

    if (response.engine == Engine::stateVariable)
        stateVariable.type = response.outputType;
    else if (response.engine == Engine::ladder)
        for (auto& ladder : ladders)
            ladder.setMode (response.ladderMode);
}

void SynthMultimodeFilterDevice::clearFilters() noexcept
{
    stateVariable.reset();

    for (auto& ladder : ladders)
        ladder.reset();
}

void SynthMultimodeFilterDevice::resetState()
{
    applyType();
    // applyType uses the type stored by the last update. Clearing is left to the first process
    // call after this.
    primed = false;
}

void SynthMultimodeFilterDevice::update()
{
    const double rate = context->engineRate;

    // With nothing changed, the per-block update costs only these two comparisons.
    if (rate == filterRate && filterTypeValue == filterType)
        return;

    filterRate = rate;
    filterType = filterTypeValue;
    applyType();

    stateVariable.sampleRate = rate;
    // Takes the new rate into the state-variable coefficients.
    stateVariable.updateCoefficients();

    // Prepared for one channel already, so preparing again only takes the rate and clears.
    for (auto& ladder : ladders)
        ladder.prepare ({ rate, (juce::uint32) maxLadderBlock, 1 });

    // Restores the -1 markers, so the next setLadders call sets the cutoff, resonance and drive
    // again on the freshly prepared ladders.
    ladderSettings = {};
    clearFilters();
}

void SynthMultimodeFilterDevice::setLadders (float cutoffHz, float resonance, float driveAmount) noexcept
{
    for (auto& ladder : ladders)
    {
        // Both ladders are checked against the same stored settings, which are only overwritten
        // after the loop, so they are always given identical values.
        if (cutoffHz != ladderSettings.cutoffHz)
            ladder.setCutoffFrequencyHz (cutoffHz);
        if (resonance != ladderSettings.resonance)
            ladder.setResonance (resonance);
        if (driveAmount != ladderSettings.drive)
            ladder.setDrive (driveAmount);
    }

    ladderSettings = { cutoffHz, resonance, driveAmount };
}

void SynthMultimodeFilterDevice::process()
{
    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    float left = inLeft, right = inRight;

    if (! primed)
    {
        clearFilters();
        primed = true;
    }

    if (response.engine == Engine::stateVariable)
    {
        // For q = 0.5 the resonance is 0.5 x 9.293 + 0.707 = 5.354; with two stages each stage
        // gets 2.677.
        const float resonance = resonanceForQ (q.value) * (response.twoStages ? 0.5f : 1.0f);

        // Only a changed setting costs a tangent.
        if (cutoff.value != stateVariable.cutoff || resonance != stateVariable.resonance)
            stateVariable.setCutoffAndResonance (cutoff.value, resonance);

        if (response.twoStages)
        {
            // The left channel goes through slot 1 and then slot 0, the right through slot 3 and
            // then slot 2. One-stage types use only slots 0 and 2.
            left = stateVariable.processSample (0, stateVariable.processSample (1, inLeft));
            right = stateVariable.processSample (2, stateVariable.processSample (3, inRight));
        }
        else
        {
            left = stateVariable.processSample (0, inLeft);
            right = stateVariable.processSample (2, inRight);
        }
    }
    else if (response.engine == Engine::ladder)
    {
        // The ladder takes q as its resonance directly. A drive of 0.5 gives 1 + 10 x 0.5 = 6.
        setLadders (cutoff.value, q.value, 1.0f + 10.0f * drive.value);
        left = ladders[0].processSingleSample (inLeft, 0);
        right = ladders[1].processSingleSample (inRight, 0);
    }

    // The wet amount steps once per sample on every engine path, including none.
    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    outputLeft[0] = inLeft + w * (left - inLeft);
    outputRight[0] = inRight + w * (right - inRight);

    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
