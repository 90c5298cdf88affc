#pragma once

// The small integer vocabularies of the document: how a node reports and commits its changes.
// They stay plain ints because they are stored in node fields and invalidation records.
namespace tarvex
{
namespace NodeRole
{
    enum : int
    {
        plain = 0,           // reports only its own changes
        recordsChildren = 1, // also records the changes of its direct children
        unit = 2,            // also records the changes of every node in its subtree
        silent = 3           // its own changes set no flags and make no records
    };
}

namespace UpdateMode
{
    enum : int
    {
        immediate = 0,     // value pass, once its commit gates are open
        afterChildren = 1, // value pass, only after all of its children are clean
        structural = 2     // structure pass
    };
}

namespace ChangeCode
{
    enum : int
    {
        valueSet = 0,
        elementsAdded = 5,
        elementsRemoved = 6,
        elementsRedirected = 7,
        elementsReordered = 8,
        attached = 9,
        copiedFromSnapshot = 10
    };
}

namespace ChangeScopeKind
{
    enum : int
    {
        setValue = 1,
        setProperty = 2,
        reorderElements = 3,
        addElement = 4,
        removeElement = 5,
        redirectElement = 6,
        attach = 7,
        copyFromSnapshot = 8,
        removeDanglingAssignments = 101,
        exclusiveAudition = 102
    };
}

namespace InvalidationChannel
{
    enum : int
    {
        audition = 0,
        document = 1,
        graph = 2,
        modSourceContainer = 3,
        devicesContainer = 4,
        modAssignmentsContainer = 5,
        latency = 6,
        latencyCompensation = 7,
        oversampling = 8,
        voicing = 9
    };
}

namespace CommitGate
{
    enum : int
    {
        silenced = 0,         // open when the engine is silenced or the commit blocks
        auditionInactive = 1, // as silenced, or while no audition output is active
        numGates = 2
    };
}
} // namespace tarvex
