#pragma once

#include "DocumentFixtures.h"

#include "datamodel/DataModelContainer.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelIds.h"

#include <memory>

namespace tarvex::test
{
// A container element with one parameter, counting how many of its kind are alive.
struct FixtureElement : DataModelContainableBase
{
    explicit FixtureElement (const juce::ValueTree& source = emptyTree())
        : DataModelContainableBase ("fixture", 1, source)
    {
        addChild (gain.get());
        ++alive;
    }

    ~FixtureElement() override { --alive; }

    std::unique_ptr<DataModelFloat> gain = std::make_unique<DataModelFloat> ("gain", 0.5f, 0.0f, 1.0f, 0.0f);
    static inline int alive = 0;
};

// Makes a fixture element for every child whose "value" is not 0; 0 stands for an unknown type.
struct FixtureContainer : DataModelContainer<FixtureElement>
{
    explicit FixtureContainer (const char* tag = "devices") : DataModelContainer (tag, "fixture") {}

    DataModelContainableBase::Ptr createElement (const juce::ValueTree& source) override
    {
        if ((int) source[DataModelIds::value] == 0)
            return nullptr;

        return new FixtureElement (source);
    }
};

// A document element for a container's tree, as a load or an editor writes it.
inline juce::ValueTree fixtureElementTree (const juce::String& tag, int typeId = 1)
{
    juce::ValueTree element { juce::Identifier (tag) };
    element.setProperty (DataModelIds::type, "fixture", nullptr);
    element.setProperty (DataModelIds::value, typeId, nullptr);
    return element;
}

// A root with one container, committed by the structure pass as the document's containers are.
struct ContainerDocument : OneNodeDocument<FixtureContainer>
{
    explicit ContainerDocument (int updateMode = UpdateMode::structural)
    {
        container.setUpdateMode (updateMode);
        container.addInvalidationChannel (InvalidationChannel::devicesContainer);
    }

    juce::ValueTree& element() { return container.getTree(); }

    // Elements added to the container's element as a load or an editor adds them, then committed.
    void appendCommitted (std::initializer_list<const char*> tags)
    {
        for (auto* tag : tags)
            element().appendChild (fixtureElementTree (tag), nullptr);
        commit();
    }

    std::vector<DataModelBase*> live() const { return container.getChildren(); }

    std::vector<juce::Identifier> liveTags() const
    {
        std::vector<juce::Identifier> tags;
        for (auto* n : container.getChildren())
            tags.push_back (n->getTag());
        return tags;
    }

    std::vector<juce::Identifier> committedTags() const
    {
        std::vector<juce::Identifier> tags;
        for (auto* e : container.getCommittedTyped())
            tags.push_back (e->getTag());
        return tags;
    }

    FixtureContainer& container = node;
};
} // namespace tarvex::test
