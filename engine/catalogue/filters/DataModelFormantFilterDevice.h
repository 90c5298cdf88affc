#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Vowel Filter": three formant band-passes gliding through a table of vowels ("vowel"), in series
// ("Talkbox") or as three 4-pole band-passes in parallel ("Vowelize"), with resonance and
// dry/wet. The character changes only while the engine is silent; "on" acts live.
class DataModelFormantFilterDevice final : public DataModelDeviceBase
{
public:
    enum Character : int
    {
        talkbox = 0,
        vowelize = 1
    };

    DataModelFormantFilterDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Talkbox", "Vowelize".
    static juce::String characterToText (int character);

    DataModelGenericModTarget& getVowel() const noexcept { return *vowel; }
    DataModelGenericModTarget& getQ() const noexcept { return *q; }
    DataModelInt& getCharacter() const noexcept { return *character; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> vowel;  // "vowel", 0..1
    std::unique_ptr<DataModelGenericModTarget> q;      // "q", 0..1
    std::unique_ptr<DataModelInt> character;           // "filtertpe", created first though no target
    std::unique_ptr<DataModelGenericModTarget> dryWet; // "drywet"
};
} // namespace tarvex
