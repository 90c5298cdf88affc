#include "FollowerParameters.h"

#include "datamodel/ChoiceText.h"
#include "datamodel/PortConnection.h"

#include <algorithm>
#include <array>

namespace tarvex::FollowerParameters
{
namespace
{
constexpr std::array<const char*, 6> inputNames { "Main In", "SC In", "Tap 1", "Tap 2", "Tap 3", "Tap 4" };

// Out-of-range values read as the nearest input, as the wiring clamps them.
juce::String inputToText (int input)
{
    return choiceText (inputNames, std::clamp (input, 0, (int) inputNames.size() - 1));
}

juce::String preFilterTypeToText (int type)
{
    static constexpr std::array<const char*, 4> names { "Off", "BP", "LP", "HP" };
    return choiceText (names, type);
}
} // namespace

std::unique_ptr<DataModelInt> createInputSource()
{
    auto input = std::make_unique<DataModelInt> ("inputsrc", 0, 0, (int) inputNames.size() - 1, 1, inputToText);
    input->addInvalidationChannel (InvalidationChannel::graph);
    return input;
}

int inputConnection (const DataModelInt& inputSource)
{
    // The inputs are numbered in the order of their connection codes, from the main input on.
    return PortConnection::main + inputSource.getLiveValue();
}

std::unique_ptr<DataModelInt> createPreFilterType()
{
    auto type = std::make_unique<DataModelInt> ("prefilttpe", 0, 0, 3, 1, preFilterTypeToText);
    type->addCommitGate (CommitGate::auditionInactive);
    return type;
}

std::unique_ptr<DataModelBool> createPreFilterAudition()
{
    auto audition = std::make_unique<DataModelBool> ("prefiltaud", false);
    audition->addCommitGate (CommitGate::silenced);
    audition->addInvalidationChannel (InvalidationChannel::audition);
    return audition;
}
} // namespace tarvex::FollowerParameters
