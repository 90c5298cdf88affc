#pragma once

#include "catalogue/generators/DataModelCrackleDevice.h"
#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/CrackleImpulseTable.h"
#include "units/dsp/CurveShape.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace tarvex
{
// "Crackle": band-limited clicks at random intervals. Each click draws its gain, its pan and the
// time to the next click from uniform numbers bent by curve shapes, and adds, scaled per channel,
// the impulse-table row of its sub-sample position into a 64-sample output ring. "on" off starts
// no new click; the ring plays out what was started.
class SynthCrackleDevice final : public SynthDeviceBase
{
public:
    static constexpr int ringSize = 64;

    explicit SynthCrackleDevice (DataModelCrackleDevice& device);

    void initialise() override;
    void resetState() override;
    void update() override;
    void process() override;

    // Samples until the next click may start; it rests at 0 while "on" is off.
    int getCountdown() const noexcept { return countdown; }

    SynthGenericModTarget gainShape, panShape, intervalShape;

private:
    void startClick() noexcept;

    const juce::SharedResourcePointer<CrackleImpulseTable> table;
    std::array<CurveShape, DataModelCrackleDevice::numDistributions> curves;
    std::array<float, ringSize> ringLeft {}, ringRight {};
    int writeIndex = 0;
    juce::Random random { 31337 };

    // Resting at 0 instead of falling on while "on" is off keeps a long pause from wrapping it.
    int countdown = 0;
    float fraction = 0.0f; // the next click's sub-sample position

    float rateScale = 1.0f;
    float minimumInterval = 0.001f, maximumInterval = 0.1f; // seconds

    const DataModelCrackleDevice& document;
    const CommittedValue<bool>& on;
};
} // namespace tarvex
