/*
 * Writes a readable listing of a loaded document to a stream, in a fixed order: grid devices with
 * their wired ports, values and modulation targets, then modulation sources, then assignments with
 * their uuids turned back into names, then the document's own values, and last the tree elements
 * that no unit was made for. listDocument is the only entry point and calls the helpers below in
 * that order. Values, units and lookups come from the shared helpers in DocumentValues
 * (collectValues, plainValue, valueText, rangeText, allUnits, findUnit). Assignment lookups are
 * cached only for the length of one listAssignments call.
 */
#include "DocumentListing.h"

#include "CommandLineText.h"
#include "DocumentValues.h"

#include "catalogue/DataModelDeviceBase.h"
#include "catalogue/DataModelModSourceBase.h"
#include "catalogue/DeviceTypeRegistry.h"
#include "catalogue/ModSourceTypeRegistry.h"
#include "datamodel/DataModelModAssignment.h"
#include "datamodel/DataModelModTargetBase.h"
#include "datamodel/PortConnection.h"
#include "datamodel/TarvexDataModel.h"

#include <map>

namespace quorvane::enginerender
{
namespace
{
    using namespace tarvex;

    juce::String nameOf (const DataModelUnitBase& unit)
    {
        // The name goes through tools::shownArgument and is then quoted, as every document text in
        // this listing is.
        return tools::shownArgument (unit.getNameValue().getValueVar().toString()).quoted();
    }

    juce::String uuidOf (const DataModelUnitBase& unit)
    {
        return unit.getUuidValue().getUuid().toString();
    }

    // Grid ports and mix buses are numbered from 1: firstGridPort + 2 gives "grid 3". A code in
    // none of the known ranges gives an empty string, which portsText leaves out.
    juce::String connectionText (int code)
    {
        using namespace PortConnection;
        if (code >= firstGridPort && code <= lastGridPort) return "grid " + juce::String (code - firstGridPort + 1);
        if (code == main) return "main";
        if (code == sideChainInput) return "side-chain";
        if (code >= firstMixBus && code <= lastMixBus) return "mix bus " + juce::String (code - firstMixBus + 1);
        if (code == auditionOutput) return "audition";
        return {};
    }

    juce::String portsText (const DataModelDeviceBase& device)
    {
        // Inputs come before outputs, each numbered from 1. When no port has a known connection
        // the text is "no ports".
        juce::StringArray ports;
        for (int port = 0; port < device.typeInfo.numInputs; ++port)
            if (const auto text = connectionText (device.getInputConnection (port)); text.isNotEmpty())
                ports.add ("in " + juce::String (port + 1) + " <- " + text);
        for (int port = 0; port < device.typeInfo.numOutputs; ++port)
            if (const auto text = connectionText (device.getOutputConnection (port)); text.isNotEmpty())
                ports.add ("out " + juce::String (port + 1) + " -> " + text);
        return ports.isEmpty() ? juce::String ("no ports") : ports.joinIntoString (", ");
    }

    void listValues (DataModelBase& owner, std::ostream& out)
    {
        // A device's place is on its grid line already.
        static const juce::StringArray place { "row", "col", "width", "height" };

        for (const auto& value : collectValues (owner))
        {
            // The dynamic_cast limits this skip to devices: a modulation source or the document
            // with a "row" key still lists it.
            if (place.contains (value.key) && dynamic_cast<DataModelDeviceBase*> (&owner) != nullptr)
                continue;

            // Strings have no plain value, so only their quoted text shows. An int with texts
            // shows both, as in "2 (Low)". A float whose plain form equals its text shows once.
            const auto plain = plainValue (*value.node), text = valueText (*value.node), range = rangeText (*value.node);
            out << "      " << value.key << " = " << (plain.isNotEmpty() && plain != text ? plain + " (" + text + ")" : text);
            if (range.isNotEmpty())
                out << "  [" << range << "]";
            out << "\n";
        }
    }

    // What assignments address: each modulation target's key, display name, uuid and type.
    void listTargets (const DataModelUnitBase& unit, std::ostream& out)
    {
        // Null entries among the targets are skipped.
        for (const auto* target : unit.getModTargets())
            if (target != nullptr)
                out << "      target " << target->getTag().toString() << "  "
                    << tools::shownArgument (target->getNameValue().getValueVar().toString()).quoted() << "  " << target->getUuidValue().getUuid().toString() << "  type " << target->getTargetTypeId() << "\n";
    }

    void listDevices (const TarvexDataModel& document, std::ostream& out)
    {
        const auto& devices = document.getDevices();
        out << "grid (" << devices.getNumElements() << " devices):\n";
        // The count in the header is the container's element count, which includes any element
        // that the cast below skips.
        for (int i = 0; i < devices.getNumElements(); ++i)
        {
            auto* device = dynamic_cast<DataModelDeviceBase*> (devices.getElement (i));
            if (device == nullptr)
                continue;
            // Row and column use the live values. On/off is read from the stored var.
            out << "  row " << device->getRow().getLiveValue() << " col " << device->getCol().getLiveValue() << "  "
                << device->typeInfo.typeId << " " << device->getTypeName() << "  " << nameOf (*device) << "  " << uuidOf (*device)
                << "  " << ((bool) device->getOn().getValueVar() ? "on" : "off") << "  " << portsText (*device) << "\n";
            listValues (*device, out);
            listTargets (*device, out);
        }
    }

    void listSources (const TarvexDataModel& document, std::ostream& out)
    {
        out << "modulation sources:\n";
        // allUnits also returns devices, so the cast keeps only modulation sources. Each line
        // starts with the tag of the source's parent.
        for (auto* unit : allUnits (document))
            if (auto* source = dynamic_cast<DataModelModSourceBase*> (unit))
            {
                out << "  " << source->getParent()->getTag().toString() << "  " << source->typeInfo.typeId << " " << source->getTypeName()
                    << "  " << nameOf (*source) << "  " << uuidOf (*source) << "\n";
                listValues (*source, out);
                listTargets (*source, out);
            }
    }

    juce::String sourceText (const TarvexDataModel& document, const DataModelUuid& uuid)
    {
        // findUnit matches names as well as uuids. A uuid that finds nothing prints as "missing
        // <uuid>".
        const auto* source = findUnit (document, uuid.getUuid().toString());
        return source != nullptr ? nameOf (*source) : "missing " + uuid.getUuid().toString();
    }

    juce::String targetText (const TarvexDataModel& document, const DataModelUuid& uuid)
    {
        const auto* target = document.findModTargetByUuid (uuid.getUuid());
        // Shown as the owner's quoted name, a slash, then the target's tag. A target without an
        // owner counts as missing.
        return target != nullptr && target->getOwner() != nullptr ? nameOf (*target->getOwner()) + "/" + target->getTag().toString()
                                                                  : "missing " + uuid.getUuid().toString();
    }

    // A document's many assignments name few units: each is looked up once, not once per
    // assignment.
    template <typename Lookup>
    auto remembered (Lookup lookup)
    {
        // The map is captured by value in a mutable lambda, so each returned lambda keeps its own
        // cache for as long as it lives. The cache is keyed by the uuid value's text.
        return [lookup, texts = std::map<juce::String, juce::String>()] (const TarvexDataModel& document, const DataModelUuid& uuid) mutable
        {
            const auto key = uuid.getValueVar().toString();
            auto found = texts.find (key);
            if (found == texts.end())
                found = texts.emplace (key, lookup (document, uuid)).first;
            return found->second;
        };
    }

    void listAssignments (const TarvexDataModel& document, std::ostream& out)
    {
        const auto& assignments = document.getModAssignments();
        // Sources and targets get separate caches because the same uuid text is resolved by a
        // different lookup in each. Secondary sources share the source cache.
        auto source = remembered (sourceText);
        auto target = remembered (targetText);
        out << "assignments (" << assignments.getNumElements() << "):\n";
        for (int i = 0; i < assignments.getNumElements(); ++i)
        {
            const auto* assignment = dynamic_cast<const DataModelModAssignment*> (assignments.getElement (i));
            if (assignment == nullptr)
                continue;

            out << "  " << source (document, assignment->getSourceUuid());
            // A secondary source is printed only when its uuid is not null, giving lines like "A"
            // x "B" -> "C"/cutoff.
            if (! assignment->getSecondaryUuid().getUuid().isNull())
                out << " x " << source (document, assignment->getSecondaryUuid());
            out << " -> " << target (document, assignment->getTargetUuid()) << "  amount " << plainValue (assignment->getAmount()) << "\n";
        }
    }

    // Elements of a container that no unit took: their type has no class.
    template <typename TypeName>
    void listElementsWithoutUnit (const DataModelContainerBase& container, TypeName typeName, std::ostream& out)
    {
        // Every raw child of the container's tree is compared with each unit's tree. An element is
        // listed only when no unit was built from it.
        for (const auto& element : container.getTree())
        {
            bool hasUnit = false;
            for (int i = 0; i < container.getNumElements() && ! hasUnit; ++i)
                hasUnit = container.getElement (i)->getTree() == element;
            if (hasUnit)
                continue;

            // The element's "value" property holds its type id and is read here as an int.
            const int typeId = element["value"];
            out << "  " << container.getTag().toString() << "  " << typeId << " " << typeName (typeId) << "  "
                << tools::shownArgument (element.getChildWithName ("name")["value"].toString()).quoted();
            // Row and column are printed only for elements that carry a row child, which makes
            // them grid elements.
            if (element.getChildWithName ("row").isValid())
                out << "  row " << tools::shownArgument (element.getChildWithName ("row")["value"].toString()) << " col "
                    << tools::shownArgument (element.getChildWithName ("col")["value"].toString());
            out << "  has no runtime class: not played\n";
        }
    }
} // namespace

void listDocument (TarvexDataModel& document, std::ostream& out)
{
    listDevices (document, out);
    listSources (document, out);
    listAssignments (document, out);

    out << "document settings:\n";
    listValues (document, out);

    out << "types without a runtime class:\n";
    // Device and source type names come from separate registries, so each container is listed with
    // the lookup that matches it.
    const auto deviceName = [] (int id) { return getDeviceTypeInfo (id).name; };
    const auto sourceName = [] (int id) { return getModSourceTypeInfo (id).name; };
    listElementsWithoutUnit (document.getDevices(), deviceName, out);
    // These are the same four source containers that allUnits walks. The device container is
    // handled just above.
    for (const auto* container : { &document.getMacroModSources(), &document.getMidiModSources(), &document.getArModSources(),
                                   &document.getModSources() })
        listElementsWithoutUnit (*container, sourceName, out);
}
} // namespace quorvane::enginerender
