/*
 * Processes one stereo sample per call. The input is written to the tape line and read back at the
 * smoothed delay. Each channel then passes through a Hilbert transformer and is recombined with a
 * sine-cosine oscillator to shift its frequency. The result is filtered and fed back before the
 * line advances. The time, feedback and shift values glide through smoothers, the mix glides to 0
 * when switched off, and update() keeps the line in the committed stereo mode.
 */
#include "SynthShiftDelayDevice.h"

#include "CrossfadeMix.h"
#include "catalogue/delays/DataModelShiftDelayDevice.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"
#include "units/dsp/PadeApproximants.h"

#include <cmath>

namespace tarvex
{
namespace
{
constexpr float butterworthResonance = 0.7071f;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
} // namespace

SynthShiftDelayDevice::SynthShiftDelayDevice (DataModelShiftDelayDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      timeTarget (*this, device.getDelayTime()),
      feedbackTarget (*this, device.getFeedback()),
      dryWetTarget (*this, device.getDryWet()),
      lowCutTarget (*this, device.getLowCut()),
      highCutTarget (*this, device.getHighCut()),
      shiftTarget (*this, device.getShift()),
      timeSmoother (4, &delaySeconds),
      feedbackSmoother (0, &feedbackTarget.value),
      shiftSmoother (0, &shiftTarget.value),
      mixSmoother (0, nullptr),
      on (device.getOn().committedValue),
      stereoMode (device.getStereoMode().committedValue)
{
    addSmoother (timeSmoother);
    addSmoother (feedbackSmoother);
    addSmoother (shiftSmoother);
    addSmoother (mixSmoother);
    installDirectProcessCommand (*this);
}

float SynthShiftDelayDevice::saturate (float v) noexcept
{
    // Slope 1 at zero; v = 2 comes out about 1.52.
    return 2.0f * pade::tanh (v * 0.5f);
}

void SynthShiftDelayDevice::prepare (double engineRate)
{
    line.setLength (juce::roundToInt (engineRate * maxDelaySeconds + 1024.0));

    // Types are set before prepare, and each filter gets two slots, 0 for left and 1 for right.
    highCutFilter.type = StateVariableFilter::lowPass;
    lowCutFilter.type = StateVariableFilter::highPass;
    highCutFilter.prepare (2, engineRate);
    lowCutFilter.prepare (2, engineRate);

    resetState();
}

void SynthShiftDelayDevice::resetState()
{
    line.clear();
    hilbertLeft.reset();
    hilbertRight.reset();
    oscillatorPhase = 0.0f;
    highCutFilter.reset();
    lowCutFilter.reset();
}

void SynthShiftDelayDevice::update()
{
    line.followStereoMode (stereoMode);
}

void SynthShiftDelayDevice::process()
{
    // timeSmoother was built on this field's address, so the clamped time is stored before step().
    delaySeconds = std::min (timeTarget.value, maxDelaySeconds);
    const float seconds = timeSmoother.step();
    const float feedback = feedbackSmoother.step();
    const float shiftHz = shiftSmoother.step();
    const CrossfadeMix mix (mixSmoother.stepTowards (on ? dryWetTarget.value : 0.0f));

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];

    line.write (inLeft, inRight);

    float left, right;
    line.read (context->engineRateFloat * seconds, left, right);

    const float s = std::sin (oscillatorPhase);
    const float c = std::cos (oscillatorPhase);
    // The phase advances by 2 pi x shift / rate per sample: a 10 Hz shift at 48000 Hz adds about
    // 0.0013 rad. Checking both sides also keeps a negative shift within 0 .. 2 pi.
    oscillatorPhase += twoPi * shiftHz * context->inverseEngineRateFloat;

    if (oscillatorPhase >= twoPi)
        oscillatorPhase -= twoPi;
    else if (oscillatorPhase < 0.0f)
        oscillatorPhase += twoPi;

    float aL, bL, aR, bR;
    hilbertLeft.processSample (left, aL, bL);
    hilbertRight.processSample (right, aR, bR);
    // The Hilbert pair's two outputs are weighted by the cosine and sine of the same phase. This
    // cancels one sideband, so the spectrum moves by shiftHz instead of being mirrored.
    left = aL * c + bL * s;
    right = aR * c + bR * s;

    highCutFilter.setCutoffAndResonance (highCutTarget.value, butterworthResonance);
    lowCutFilter.setCutoffAndResonance (lowCutTarget.value, butterworthResonance);
    // High cut first, then low cut, each on the channel's own slot.
    left = lowCutFilter.processSample (0, highCutFilter.processSample (0, left));
    right = lowCutFilter.processSample (1, highCutFilter.processSample (1, right));

    // The shifted, filtered repeat goes back through saturate, so each further pass is shifted and
    // filtered again.
    line.feedBack (left, right, feedback, saturate);

    outputLeft[0] = mix (inLeft, left);
    outputRight[0] = mix (inRight, right);
    // Advanced only after this sample's write, read and feedback.
    line.advance();

    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
