#pragma once

#include "DeviceTypeRegistry.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/DataModelUnitBase.h"
#include "runtime/DevicePortMeters.h"

#include <memory>

namespace tarvex
{
// The document side of every device: its type record, its place on the 6 x 10 grid ("row", "col",
// "width", "height", rebuilding the graph when they change), its "on" switch and its port meters.
//
// A device type derives from this, declares its parameters in createParameters (called once by
// createDevice, right after construction) and makes its runtime unit in createSynthUnit. Its "on"
// switch is gated (it changes only while the engine is silenced) unless the type makes it live.
class DataModelDeviceBase : public DataModelUnitBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DataModelDeviceBase>;

    static constexpr const char* nodeType = "device";

    DataModelDeviceBase (int typeId, const juce::ValueTree& source);
    ~DataModelDeviceBase() override;

    // Takes name, "on" and every parameter from a stored element of the same type id; keeps the
    // device's UUID and its place on the grid.
    void restoreFromTree (const juce::ValueTree& source) override;

    double getLatencyMs() const override { return 0.0; }

    // By default input and output port p is grid port p + 1 while p is below the port count.
    int getInputConnection (int port) const override;
    int getOutputConnection (int port) const override;

    const juce::String& getTypeName() const override { return typeInfo.name; }
    const juce::String& getTypeCategory() const override { return typeInfo.category; }
    const juce::String& getTypeDescription() const override { return typeInfo.description; }

    bool typeFlagA() const override { return true; }
    bool isSharedAcrossVoices() const override { return typeInfo.sharedAcrossVoices; }
    bool publishesToUi() const override { return true; }
    bool clampsOutputs() const override { return true; }
    bool tracksOutputPeaks() const override { return true; }

    // Whether the type's media failed to load; only the impulse-response device has media.
    virtual bool hasSampleError() const { return false; }

    //==============================================================================
    DataModelInt& getRow() const noexcept { return *row; }
    DataModelInt& getCol() const noexcept { return *col; }
    DataModelInt& getWidth() const noexcept { return *width; }
    DataModelInt& getHeight() const noexcept { return *height; }
    DataModelBool& getOn() const noexcept { return *on; }

    const DeviceTypeInfo typeInfo;

    // Port meters of the type's ports: the runtime device's publish raises them on the audio
    // thread, the editor takes them on the message thread.
    DevicePortMeters portMeters;

protected:
    // Declares the type's parameters and targets, in order; types without any keep the default.
    virtual void createParameters() {}

    // Lets "on" commit at the next value pass; the runtime unit then handles the switch itself.
    void makeOnSwitchLive();

private:
    friend struct UnitFactory;

    std::unique_ptr<DataModelInt> row, col, width, height;
    std::unique_ptr<DataModelBool> on;
};
} // namespace tarvex
