/*
 * Builds a modulation assignment node from three UUID links and an amount, all added as its
 * children.
 */
#include "DataModelModAssignment.h"

namespace tarvex
{
namespace
{
std::unique_ptr<DataModelUuid> makeLink (const char* key)
{
    // Each link starts at the null UUID, commits in the structure pass and reports its changes on
    // the graph channel.
    auto link = std::make_unique<DataModelUuid> (key, juce::Uuid::null());
    link->setUpdateMode (UpdateMode::structural);
    link->addInvalidationChannel (InvalidationChannel::graph);
    return link;
}
} // namespace

DataModelModAssignment::DataModelModAssignment (const juce::ValueTree& source)
    : DataModelContainableBase (typeName, 1, source),
      sourceUuid (makeLink ("sourceuuid")),
      secondaryUuid (makeLink ("secondaryuuid")),
      targetUuid (makeLink ("targetuuid")),
      amount (std::make_unique<DataModelFloat> ("amount", 0.0f, -1.0f, 1.0f, 0.0001f))
{
    // Children are attached in the order source, secondary, target, amount, the reverse of the
    // order the members are destroyed.
    for (auto* child : std::initializer_list<DataModelBase*> { sourceUuid.get(), secondaryUuid.get(), targetUuid.get(), amount.get() })
        addChild (child);
}

DataModelModAssignment::~DataModelModAssignment() = default; // members go in reverse: "amount" first
} // namespace tarvex
