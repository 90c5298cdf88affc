/*
 * Factories for the parameters that several delay types share. Each call returns a new instance
 * for the calling device to add, so devices never share a parameter object.
 */
#include "DelayParameters.h"

#include "datamodel/ChoiceText.h"

#include <array>

namespace tarvex::DelayParameters
{
std::unique_ptr<DataModelInt> makeStereoMode()
{
    static constexpr std::array<const char*, 2> names { "Normal", "Ping Pong" };
    // The default is 0 in a range of 0 to 1, in steps of 1.
    auto mode = std::make_unique<DataModelInt> ("stmode", 0, 0, 1, 1, [] (int v) { return choiceText (names, v); });
    // Every delay built with this mode gets the same silenced gate.
    mode->addCommitGate (CommitGate::silenced);
    return mode;
}

std::unique_ptr<DataModelDurationModTarget> makeDelayTime()
{
    // Only the key is given here; range and default come from the duration target itself.
    return std::make_unique<DataModelDurationModTarget> ("dlytime");
}

// The key and default vary per use; the 0..1 range and 0.001 step are fixed.
std::unique_ptr<DataModelGenericModTarget> makeUnitTarget (const char* key, float defaultValue)
{
    return std::make_unique<DataModelGenericModTarget> (key, defaultValue, 0.0f, 1.0f, 0.001f);
}
} // namespace tarvex::DelayParameters
