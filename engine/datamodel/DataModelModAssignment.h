#pragma once

#include "DataModelContainableBase.h"
#include "DataModelFloat.h"
#include "DataModelUuid.h"

#include <memory>

namespace tarvex
{
// Connects a modulation source, optionally through a second source that multiplies it, to a
// modulation target, with an amount. It names all three by UUID only, so it survives the
// re-creation of the nodes it names. The UUIDs change the graph and are committed by the
// structure pass; the amount is committed by the value pass and read by the runtime every sample.
class DataModelModAssignment : public DataModelContainableBase
{
public:
    static constexpr const char* typeName = "modassignment";

    // From a document element, or fresh from the empty tree.
    explicit DataModelModAssignment (const juce::ValueTree& source);
    ~DataModelModAssignment() override;

    DataModelUuid& getSourceUuid() const noexcept { return *sourceUuid; }       // "sourceuuid"
    DataModelUuid& getSecondaryUuid() const noexcept { return *secondaryUuid; } // "secondaryuuid", null for none
    DataModelUuid& getTargetUuid() const noexcept { return *targetUuid; }       // "targetuuid"
    DataModelFloat& getAmount() const noexcept { return *amount; }              // "amount", -1..1

private:
    const std::unique_ptr<DataModelUuid> sourceUuid, secondaryUuid, targetUuid;
    const std::unique_ptr<DataModelFloat> amount;
};
} // namespace tarvex
