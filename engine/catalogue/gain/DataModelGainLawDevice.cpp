/*
 * Declares the gain law, the smoothing switch and the polarity switch shared by both gain devices.
 * It gates polarity always and the law only when the subclass asks.
 */
#include "DataModelGainLawDevice.h"

#include "datamodel/ChoiceText.h"

#include <array>

namespace tarvex
{
namespace
{
juce::String gainLawText (int law)
{
    // Four texts, matching the law's range 0..3.
    static constexpr std::array<const char*, 4> texts { "Attenuate", "Boost 6dB", "Boost 12dB", "Boost 24dB" };
    return choiceText (texts, law);
}
} // namespace

DataModelGainLawDevice::DataModelGainLawDevice (int typeId, const juce::ValueTree& source, bool lawWaitsForSilence)
    : DataModelStatelessDevice (typeId, source, true), lawIsGated (lawWaitsForSilence)
{
}

void DataModelGainLawDevice::createLawParameters()
{
    gainLaw = addParameter (std::make_unique<DataModelInt> ("gaintpe", 0, 0, 3, 1, gainLawText));

    // Only devices built with lawWaitsForSilence true gate the law; Gain dB passes false.
    if (lawIsGated)
        gainLaw->addCommitGate (CommitGate::silenced);

    smoothingOff = addParameter (std::make_unique<DataModelBool> ("smoothoff", false));

    polarityInverted = addParameter (std::make_unique<DataModelBool> ("pinv", false));
    // Polarity is gated for every gain device, whatever lawIsGated says.
    polarityInverted->addCommitGate (CommitGate::silenced);
}
} // namespace tarvex
