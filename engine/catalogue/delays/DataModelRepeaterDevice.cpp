/*
 * Builds the repeater's model. It holds a choice between a loop length set by duration or by
 * frequency, a switch target that starts the loop, both length targets, and speed and dry/wet
 * targets. Both length targets are created whatever the mode, so switching modes keeps each one's
 * value.
 */
#include "DataModelRepeaterDevice.h"

#include "DelayParameters.h"
#include "datamodel/ChoiceText.h"
#include "units/delays/SynthRepeaterDevice.h"

#include <array>

namespace tarvex
{
DataModelRepeaterDevice::DataModelRepeaterDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelRepeaterDevice::createParameters()
{
    static constexpr std::array<const char*, 2> modeNames { "Duration", "Frequency" };
    // Mode 0 is Duration and 1 is Frequency. Unlike the delays' stereo mode, it gets no commit
    // gate.
    mode = addParameter (std::make_unique<DataModelInt> ("repmode", duration, duration, frequency, 1,
                                                         [] (int v) { return choiceText (modeNames, v); }));

    trigger = addModTarget (std::make_unique<DataModelSwitchModTarget> ("repon"), "Trigger");
    loopDuration = addModTarget (std::make_unique<DataModelDurationModTarget> ("reptime"), "Duration");
    // The default is 440 Hz within 16 to 16000 Hz. Read as a period, 440 Hz gives a loop of about
    // 2.27 ms.
    loopFrequency = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("repfreq", 440.0f, 16.0f, 16000.0f), "Frequency");
    // Speed starts at 1, the top of its 0..1 range.
    speed = addModTarget (DelayParameters::makeUnitTarget ("speed", 1.0f), "Speed");
    // Dry/wet starts fully wet at 1, where the delays start at 0.5.
    dryWet = addModTarget (DelayParameters::makeUnitTarget ("drywet", 1.0f), "Dry/Wet");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelRepeaterDevice::createSynthUnit()
{
    return std::make_unique<SynthRepeaterDevice> (*this);
}
} // namespace tarvex
