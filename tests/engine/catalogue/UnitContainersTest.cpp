/*
 * Checks how unit containers turn the child elements of their tree into nodes. UnitDocument puts a
 * container into a TestRoot in structural update mode, builds the root's tree and attaches it
 * under a top element. Its load method then re-attaches the container to a fresh parent that holds
 * a loaded element. The first test shows that the device and mod-source containers keep an element
 * of an unhandled type id in the tree but make no node for it. The second shows that a load keeps
 * a node only where the loaded element has the same type id, and otherwise swaps in a fresh node.
 */
#include "CatalogueFixtures.h"

#include "catalogue/DataModelUnitContainer.h"
#include "datamodel/DataModelIds.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// The devices container as the document has it, with fixture devices for every type id but 0.
struct FixtureDeviceContainer : DataModelContainer<DataModelDeviceBase>
{
    explicit FixtureDeviceContainer (const juce::Identifier& tag) : DataModelContainer (tag, "device") {}

    // The element's value property is read as its type id. A missing value converts to 0, like an
    // explicit 0, and gets nullptr, so the container holds no node for that element.
    DataModelContainableBase::Ptr createElement (const juce::ValueTree& source) override
    {
        const int typeId = source[DataModelIds::value];
        return typeId != 0 ? new FixtureDevice (typeId, source) : nullptr;
    }
};

template <typename Container>
struct UnitDocument
{
    // The container joins the root before the root builds its tree, so its element is created as
    // part of that tree. Only then is the root's tree attached under top.
    UnitDocument()
    {
        container.setUpdateMode (UpdateMode::structural);
        root.addChild (&container);
        root.createValueTree();
        root.attachToTree (top, -1);
    }

    // Replaces the container's element, as a document load does.
    void load (const juce::ValueTree& loaded)
    {
        // Each load builds a new parent, so the loaded element sits under a parent just as it
        // would in a loaded document.
        loadedParent = juce::ValueTree ("tarvex");
        loadedParent.appendChild (loaded, nullptr);
        container.attachToTree (loadedParent, -1);
    }

    juce::ValueTree top { "Tarvex" }, loadedParent;
    TestRoot root;
    Container container { "devices" };
};

juce::ValueTree containerElement (const char* tag)
{
    // A stored container element with the given tag, shaped like the one a document load supplies.
    return juce::ValueTree (tag, { { DataModelIds::type, "container" }, { DataModelIds::value, -1 } });
}
} // namespace

TEST (UnitContainers, ElementsOfTypesWithoutAClassGetNoNode)
{
    UnitDocument<DataModelDeviceContainer> devices;
    EXPECT_EQ (devices.container.getContainedType(), "device");
    // 1502 is a device type id this container makes no node for: the element stays in the tree
    // (one child) while the element count stays 0.
    devices.container.getTree().appendChild (storedElement ("c1", "device", 1502), nullptr);
    EXPECT_EQ (devices.container.getNumElements(), 0);
    EXPECT_EQ (devices.container.getTree().getNumChildren(), 1);

    UnitDocument<DataModelModSourceContainer> sources;
    EXPECT_EQ (sources.container.getContainedType(), "modsource");
    sources.container.getTree().appendChild (storedElement ("c2", "modsource", 12345), nullptr);
    EXPECT_EQ (sources.container.getNumElements(), 0);
}

TEST (UnitContainers, ALoadKeepsAUnitOnlyForAnElementOfItsOwnTypeId)
{
    UnitDocument<FixtureDeviceContainer> doc;
    doc.container.getTree().appendChild (storedElement ("c1", "device", 1500), nullptr);
    doc.container.getTree().appendChild (storedElement ("c2", "device", 1500), nullptr);
    // The two elements only become nodes after the structure commit, so getElement is read after
    // it.
    doc.root.commitStructureChanges();

    // Both Ptrs hold a reference, so the replaced node outlives its removal and can still be
    // checked after the load.
    const DataModelContainableBase::Ptr kept = doc.container.getElement (0);
    const DataModelContainableBase::Ptr replaced = doc.container.getElement (1);

    auto loaded = containerElement ("devices");
    loaded.appendChild (storedElement ("c1", "device", 1500), nullptr);
    loaded.appendChild (storedElement ("c2", "device", 1501), nullptr);
    doc.load (loaded);

    ASSERT_EQ (doc.container.getNumElements(), 2);
    // Type id 1500 matches, so the old node stays in slot 0 and now points at the loaded element.
    EXPECT_EQ (doc.container.getElement (0), kept.get());
    EXPECT_EQ (kept->getTree(), loaded.getChild (0));

    auto* fresh = dynamic_cast<DataModelDeviceBase*> (doc.container.getElement (1));
    ASSERT_NE (fresh, nullptr);
    EXPECT_NE (fresh, replaced.get());
    EXPECT_EQ (fresh->typeInfo.typeId, 1501);
    EXPECT_EQ (fresh->getTree(), loaded.getChild (1));
    // The replaced node is detached from the container rather than left pointing into it.
    EXPECT_EQ (replaced->getParent(), nullptr);
    EXPECT_EQ (loaded.getChild (1)[DataModelIds::value], juce::var (1501)); // the loaded element stays as loaded
}
} // namespace tarvex::test
