#include "SynthTestDevice.h"

#include "catalogue/generators/DataModelTestDevice.h"
#include "runtime/EngineContext.h"

#include <cmath>

namespace tarvex
{
SynthTestDevice::SynthTestDevice (DataModelTestDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      gain (*this, device.getGain()),
      frequency (*this, device.getFrequency()),
      gainSmoother (0, nullptr, gain.value),
      frequencySmoother (0, &frequency.value, frequency.value),
      on (device.getOn().committedValue)
{
    addSmoother (gainSmoother);
    addSmoother (frequencySmoother);
}

void SynthTestDevice::resetState()
{
    phase = 0.0f;
}

void SynthTestDevice::process()
{
    const float g = gainSmoother.stepTowards (on ? gain.value : 0.0f);
    const float s = std::sin (phase) * g;
    outputLeft[0] = s;
    outputRight[0] = s;

    // The frequency stays below 16 kHz and the engine rate at 44.1 kHz or above, so one step is
    // less than a turn and one subtraction wraps it.
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    phase += twoPi * frequencySmoother.step() * context->inverseEngineRateFloat;
    if (phase >= twoPi)
        phase -= twoPi;
}
} // namespace tarvex
