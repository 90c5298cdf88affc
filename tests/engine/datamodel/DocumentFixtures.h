#pragma once

#include "datamodel/DataModelIds.h"
#include "datamodel/DataModelRoot.h"

#include <memory>
#include <vector>

namespace tarvex::test
{
// The tags of a node's children, in order.
inline juce::StringArray childTags (const DataModelBase& node)
{
    juce::StringArray tags;
    for (const auto* child : node.getChildren())
        tags.add (child->getTag().toString());
    return tags;
}

// A stored document element with "type" and "value", as a load gives it.
inline juce::ValueTree storedElement (const char* key, const char* type, const juce::var& value)
{
    return juce::ValueTree (key, { { DataModelIds::type, type }, { DataModelIds::value, value } });
}

// A node that counts its commits.
struct CountingNode : DataModelBase
{
    using DataModelBase::DataModelBase;
    CountingNode (const char* tag, int mode = UpdateMode::immediate, int role = NodeRole::plain)
        : DataModelBase (juce::Identifier (tag), "float", 0.0)
    {
        setUpdateMode (mode);
        setNodeRole (role);
    }

    void update() override { ++updates; }
    int updates = 0;
};

// A root whose gates and update permission the test controls.
struct TestRoot : DataModelRoot
{
    TestRoot() : DataModelRoot ("tarvex", "tarvexpreset", 0) { setNodeRole (NodeRole::recordsChildren); setUpdateMode (UpdateMode::afterChildren); }

    bool isChannelReady (int gate, bool blocking) override { return blocking || gateOpen[(size_t) gate]; }
    bool beginUpdate (bool) override { return allowUpdate; }
    void endUpdate (bool, bool allCommitted) override { lastAllCommitted = allCommitted; }

    bool gateOpen[2] { true, true };
    bool allowUpdate = true;
    bool lastAllCommitted = false;
};

// Keeps copies of the records it is given, with the structure flag.
struct RecordingListener : DataModelRoot::InvalidationListener
{
    explicit RecordingListener (std::vector<std::pair<const RecordingListener*, InvalidationRecord>>* sharedLog = nullptr)
        : log (sharedLog) {}

    void invalidated (const InvalidationRecord& record, bool structureChanged) override
    {
        records.push_back (record);
        structureFlags.push_back (structureChanged);
        if (log != nullptr)
            log->push_back ({ this, record });
        if (onInvalidated)
            onInvalidated (record);
    }

    std::vector<InvalidationRecord> records;
    std::vector<bool> structureFlags;
    std::vector<std::pair<const RecordingListener*, InvalidationRecord>>* log;
    std::function<void (const InvalidationRecord&)> onInvalidated;
};

// A root with one node below it, attached to a document tree and committed, recording what each
// later change reports.
template <typename Node>
struct OneNodeDocument
{
    template <typename... Args>
    explicit OneNodeDocument (Args&&... args) : node (std::forward<Args> (args)...)
    {
        root.addChild (&node);
        root.createValueTree();
        root.attachToTree (top, -1);
        commit();
        root.addInvalidationListener (&listener);
    }

    ~OneNodeDocument() { root.removeInvalidationListener (&listener); }

    void commit()
    {
        root.commitChanges (true);
        root.commitStructureChanges();
    }

    juce::ValueTree top { "Tarvex" };
    TestRoot root;
    Node node;
    RecordingListener listener;
};

// A small document: root -> container (role 0, "devices") -> unit (role 2) -> parameters.
struct SmallDocument
{
    SmallDocument()
    {
        container.addInvalidationChannel (InvalidationChannel::devicesContainer);
        unit.addInvalidationChannel (InvalidationChannel::graph);
        unit.addInvalidationChannel (InvalidationChannel::latency);
        parameter.addInvalidationChannel (InvalidationChannel::latency);
        structural.addInvalidationChannel (InvalidationChannel::graph);

        root.addChild (&container);
        container.addChild (&unit);
        unit.addChild (&name);
        unit.addChild (&parameter);
        unit.addChild (&structural);

        root.createValueTree();
        auto top = juce::ValueTree ("Tarvex");
        root.attachToTree (top, -1);
        clearFlags();
    }

    // Commits everything so the flags start clean.
    void clearFlags()
    {
        root.commitChanges (true);
        root.commitStructureChanges();
        for (auto* n : std::initializer_list<CountingNode*> { &container, &unit, &name, &parameter, &structural })
            n->updates = 0;
    }

    TestRoot root;
    CountingNode container { "devices" };
    CountingNode unit { "dev", UpdateMode::afterChildren, NodeRole::unit };
    CountingNode name { "name", UpdateMode::immediate, NodeRole::silent };
    CountingNode parameter { "gain" };
    CountingNode structural { "row", UpdateMode::structural };
};
} // namespace tarvex::test
