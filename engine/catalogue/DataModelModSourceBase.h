#pragma once

#include "ModSourceTypeRegistry.h"
#include "datamodel/DataModelUnitBase.h"
#include "datamodel/RelaxedAtomic.h"

namespace tarvex
{
class DataModelBool;

// The document side of every modulation source: its type record and the last value it published.
// Sources have no grid place and no audio ports of their own; the followers read a bus.
//
// A source type derives from this, declares its parameters in createParameters (called once by
// createModSource, right after construction) and makes its runtime unit in createSynthUnit.
class DataModelModSourceBase : public DataModelUnitBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DataModelModSourceBase>;

    static constexpr const char* nodeType = "modsource";

    DataModelModSourceBase (int typeId, const juce::ValueTree& source);
    ~DataModelModSourceBase() override;

    // Takes name and every parameter from a stored element of the same type id; keeps the UUID.
    void restoreFromTree (const juce::ValueTree& source) override;

    double getLatencyMs() const override { return 0.0; }

    const juce::String& getTypeName() const override { return typeInfo.name; }
    const juce::String& getTypeCategory() const override { return typeInfo.category; }
    const juce::String& getTypeDescription() const override { return typeInfo.description; }

    bool typeFlagA() const override { return true; }
    bool isSharedAcrossVoices() const override { return typeInfo.sharedAcrossVoices; }
    bool typeFlagB() const override { return false; }
    bool publishesToUi() const override { return true; }

    // Whether the source swings around zero; types with a bipolar switch answer it.
    virtual bool isBipolar() const { return false; }

    // The switch that plays the source's pre-filtered detector signal instead of the engine output;
    // only the audio followers have one, and the document keeps at most one of them on.
    virtual DataModelBool* getPreFilterAudition() const { return nullptr; }

    const ModSourceTypeInfo typeInfo;

    // Modulation output 1 as the runtime source last published it (audio thread), for display.
    RelaxedAtomic<float> outputValue { 0.0f };

protected:
    // Declares the type's parameters and targets, in order; types without any keep the default.
    virtual void createParameters() {}

private:
    friend struct UnitFactory;
};
} // namespace tarvex
