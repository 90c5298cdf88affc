#pragma once

#include "DocumentFixtures.h"

#include "catalogue/DeviceFactory.h"
#include "catalogue/ModSourceFactory.h"
#include "datamodel/DataModelModTargetBase.h"
#include "datamodel/TarvexDataModel.h"

namespace tarvex::test
{
// An engine document attached to the engine's outer element, as after the first load, and with
// everything committed.
struct AttachedDocument
{
    AttachedDocument()
    {
        document.attachToTree (documentTree, -1);
        commit();
    }

    void commit()
    {
        document.commitChanges (true);
        document.commitStructureChanges();
    }

    // A value pass on the audio thread while the engine plays (or in silence).
    bool commitWhile (bool silenced)
    {
        document.engineSilenced = silenced;
        return document.commitChanges (false);
    }

    DataModelDeviceBase* addDevice (int typeId)
    {
        const auto device = createDevice (typeId, emptyTree());
        document.getDevices().addElement (device.get());
        return device.get();
    }

    DataModelModSourceBase* addModSource (int typeId)
    {
        const auto source = createModSource (typeId, emptyTree());
        document.getModSources().addElement (source.get());
        return source.get();
    }

    DataModelModAssignment* addAssignment (const juce::Uuid& source, const juce::Uuid& target)
    {
        const DataModelModAssignment::Ptr assignment (new DataModelModAssignment (emptyTree()));
        auto& typed = static_cast<DataModelModAssignment&> (*assignment);
        typed.getSourceUuid().setValue (source);
        typed.getTargetUuid().setValue (target);
        document.getModAssignments().addElement (assignment.get());
        return &typed;
    }

    // Removes a unit the way an editor does: its element leaves the container's element.
    static void removeUnit (DataModelContainerBase& container, DataModelContainableBase& unit)
    {
        container.getTree().removeChild (unit.getTree(), nullptr);
    }

    juce::ValueTree documentTree { "Tarvex" };
    TarvexDataModel document;
};

inline juce::Uuid uuidOf (const DataModelUnitBase& unit) { return unit.getUuidValue().getUuid(); }
inline juce::Uuid uuidOf (const DataModelModTargetBase& target) { return target.getUuidValue().getUuid(); }
} // namespace tarvex::test
