/*
 * Builds the engine document root: its fixed settings, the containers for sources, devices and
 * assignments, and the default sources that every document carries, then registers itself as its
 * own invalidation listener. Records arriving on the audition, document and container channels
 * drive three reactions: keeping one pre-filter audition on at a time, flagging a reload, and
 * removing assignments whose source or target no longer exists. The commit hooks let gated changes
 * through only once the engine is silenced or the pass blocks, and beginUpdate reports false while
 * a flagged reload still waits.
 */
#include "TarvexDataModel.h"

#include "NumberText.h"
#include "catalogue/sources/DataModelMacroModSource.h"
#include "DataModelCache.h"
#include "DataModelIds.h"
#include "DataModelModTargetBase.h"
#include "EngineDocumentFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <unordered_set>

namespace tarvex
{
namespace
{
// Lets juce::Uuid key the unordered sets in removeDanglingModAssignments.
struct UuidHash
{
    size_t operator() (const juce::Uuid& uuid) const noexcept { return (size_t) uuid.hash(); }
};

struct LimiterSetting
{
    const char* text;
    float gain;
};

// The position in this table is the stored choice index: 4 is +0dB, and the default 7 is +24dB.
// Off has gain 0.
const std::array<LimiterSetting, TarvexDataModel::numLimiterSettings> limiterSettings {
    LimiterSetting { "Off", 0.0f },
    LimiterSetting { "-24dB", juce::Decibels::decibelsToGain (-24.0f) },
    LimiterSetting { "-12dB", juce::Decibels::decibelsToGain (-12.0f) },
    LimiterSetting { "-6dB", juce::Decibels::decibelsToGain (-6.0f) },
    LimiterSetting { "+0dB", 1.0f },
    LimiterSetting { "+6dB", juce::Decibels::decibelsToGain (6.0f) },
    LimiterSetting { "+12dB", juce::Decibels::decibelsToGain (12.0f) },
    LimiterSetting { "+24dB", juce::Decibels::decibelsToGain (24.0f) },
};

// Stored documents name these sources in their assignments, so every document has them with these
// UUIDs.
constexpr std::array<const char*, HostValues::numMacros> macroSourceUuids {
    "47a9622b-5dba-4cdb-9879-c5a1bbbee4cf", "73b6593e-7bab-422b-9956-cbcc149dc353",
    "0592ed55-6613-4059-9fed-1fcd16a540a8", "e1f46922-1743-417d-b432-30917a335b70",
    "91196e52-c82e-40d5-88d0-58a7c85a130e", "c61897d4-3364-4085-b225-63173f628b55"
};

struct FixedSource
{
    int typeId;
    const char* name;
    const char* uuid;
};

constexpr std::array midiSources {
    FixedSource { 2000, "Velocity", "1f1b47cb-1d5e-47ec-97f0-5a5daed143f3" },
    FixedSource { 2050, "Key", "3025f97a-cb17-4929-9955-dd4dd4f2bf98" },
    FixedSource { 2100, "PitchBend", "c0a650ee-adc0-4646-a142-9a8447d7cf2a" },
    FixedSource { 2200, "CC", "27bb9671-918f-43ca-a892-4ac3d5f9c520" },
    FixedSource { 2300, "Gate", "fb4bfd06-2431-4606-97b0-2645633efda0" },
};

// These are the type ids handed to createModSource for the voice AR source and for each macro
// source.
constexpr int voiceArTypeId = 100, macroTypeId = 1000;

template <typename Value>
std::unique_ptr<Value> configured (std::unique_ptr<Value> value, int updateMode, std::initializer_list<int> gates,
                                   std::initializer_list<int> channels)
{
    // The mode, gates and channels are set before the value is added as a child, and the same
    // pointer comes back so that a member initialiser can use it.
    value->setUpdateMode (updateMode);

    for (const int gate : gates)
        value->addCommitGate (gate);

    for (const int channel : channels)
        value->addInvalidationChannel (channel);

    return value;
}

std::unique_ptr<DataModelString> makeSilentText (const char* key)
{
    auto text = std::make_unique<DataModelString> (key, juce::String());
    // Used for the preset categories and the description.
    text->setNodeRole (NodeRole::silent);
    return text;
}

template <typename Container>
std::unique_ptr<Container> makeContainer (const char* key, std::initializer_list<int> gates, int channel)
{
    // Every container updates structurally and reports on exactly one channel.
    return configured (std::make_unique<Container> (key), UpdateMode::structural, gates, { channel });
}

// A fresh source of a type, named, with a fixed UUID when one is given.
DataModelModSourceBase::Ptr makeDefaultSource (int typeId, const juce::String& name, const char* uuid = nullptr)
{
    // The source is built from an empty tree; the assertion expects each type id passed here to be
    // one that createModSource knows.
    auto source = createModSource (typeId, emptyTree());
    jassert (source != nullptr);

    source->getNameValue().setValue (name);

    if (uuid != nullptr)
        source->getUuidValue().setValue (DataModelUuid::parse (uuid));

    return source;
}

template <typename Unit>
Unit* unitAt (const DataModelContainerBase& container, int index)
{
    // Null when the element at that index is not a Unit, so callers skip it.
    return dynamic_cast<Unit*> (container.getElement (index));
}
} // namespace

//==============================================================================
TarvexDataModel::TarvexDataModel()
    : DataModelRoot (EngineDocumentFormat::documentTag, EngineDocumentFormat::documentType, 0),
      TarvexDataModelUndoSystem (static_cast<DataModelBase&> (*this)),
      categories { makeSilentText ("prcat1"), makeSilentText ("prcat2"), makeSilentText ("prcat3") },
      description (makeSilentText ("prdesc")),
      enable (std::make_unique<DataModelBool> ("enable", true)),
      oversampling (configured (std::make_unique<DataModelInt> ("oversampling", 0, 0, 2, 1, oversamplingToText),
                                UpdateMode::structural, { CommitGate::silenced }, { InvalidationChannel::oversampling })),
      limiter (configured (std::make_unique<DataModelInt> ("limiter", 7, 0, numLimiterSettings - 1, 1, limiterToText),
                           UpdateMode::immediate, { CommitGate::silenced }, {})),
      latencyCompensation (configured (std::make_unique<DataModelInt> ("latcomp", 2, 0, 2, 1, latencyCompensationToText),
                                       UpdateMode::structural, {}, { InvalidationChannel::latencyCompensation })),
      manualLatency (configured (std::make_unique<DataModelFloat> ("latms", 0.0f, 0.0f, 1000.0f, 0.001f),
                                 UpdateMode::structural, {}, { InvalidationChannel::latencyCompensation })),
      control (std::make_unique<DataModelSynthControl> ("control")),
      macroModSources (makeContainer<DataModelModSourceContainer> ("macromodsources", {}, InvalidationChannel::modSourceContainer)),
      midiModSources (makeContainer<DataModelModSourceContainer> ("midimodsources", {}, InvalidationChannel::modSourceContainer)),
      arModSources (makeContainer<DataModelModSourceContainer> ("armodsources", { CommitGate::silenced }, InvalidationChannel::modSourceContainer)),
      modSources (makeContainer<DataModelModSourceContainer> ("modsources", {}, InvalidationChannel::modSourceContainer)),
      devices (makeContainer<DataModelDeviceContainer> ("devices", { CommitGate::silenced }, InvalidationChannel::devicesContainer)),
      modAssignments (makeContainer<DataModelModAssignmentContainer> ("modassignments", {}, InvalidationChannel::modAssignmentsContainer))
{
    // Children are added in this order: the categories, then the settings, then each container
    // followed by its default sources.
    for (auto& category : categories)
        addChild (category.get());

    for (auto* setting : std::initializer_list<DataModelBase*> { description.get(), enable.get(), oversampling.get(), limiter.get(),
                                                                 latencyCompensation.get(), manualLatency.get(), control.get() })
        addChild (setting);

    addChild (macroModSources.get());

    for (int i = 0; i < HostValues::numMacros; ++i)
    {
        // For example, index 0 gets the name "Macro 1" and the first fixed UUID.
        const auto source = makeDefaultSource (macroTypeId, "Macro " + juce::String (i + 1), macroSourceUuids[(size_t) i]);
        // A reference dynamic_cast throws std::bad_cast unless macroTypeId creates a
        // DataModelMacroModSource. The macro index ties the source to host macro i.
        dynamic_cast<DataModelMacroModSource&> (*source).getMacroIndex().setValue (i);
        macroModSources->addElement (source.get());
    }

    addChild (midiModSources.get());

    for (const auto& midi : midiSources)
        midiModSources->addElement (makeDefaultSource (midi.typeId, midi.name, midi.uuid).get());

    addChild (arModSources.get());
    // The document has a single voice AR source, and it has no fixed UUID.
    arModSources->addElement (makeDefaultSource (voiceArTypeId, "Voice AR").get());

    for (auto* container : std::initializer_list<DataModelBase*> { modSources.get(), devices.get(), modAssignments.get() })
        addChild (container);

    // Last, so the construction above reaches no listener.
    addInvalidationChannel (InvalidationChannel::document);
    // The root listens to the records of its own subtree, which invalidated handles below.
    addInvalidationListener (this);
    setNodeRole (NodeRole::recordsChildren);
    setUpdateMode (UpdateMode::afterChildren);
}

TarvexDataModel::~TarvexDataModel()
{
    // Unregisters before the base classes are destroyed, so no record reaches a half-destroyed
    // listener.
    removeInvalidationListener (this);
}

//==============================================================================
void TarvexDataModel::update()
{
    // Turns the committed limiter choice into a gain once per update; limiterGainFor clamps any
    // setting out of range.
    limiterGain = limiterGainFor (limiter->committedValue);
}

void TarvexDataModel::createValueTree()
{
    DataModelRoot::createValueTree();
    // Every newly created tree is stamped with the current format version.
    getTree().setProperty (DataModelIds::version, EngineDocumentFormat::currentVersion, nullptr);
}

bool TarvexDataModel::isChannelReady (int gate, bool blocking)
{
    switch (gate)
    {
        // A change gated on silence commits once the engine is silenced, or when the pass blocks
        // anyway. A change gated on audition also passes while no audition runs, and any unknown
        // gate never passes.
        case CommitGate::silenced:         return engineSilenced || blocking;
        case CommitGate::auditionInactive: return engineSilenced || ! auditionActive || blocking;
        default:                           return false;
    }
}

bool TarvexDataModel::beginUpdate (bool blocking)
{
    // A reload waits for a blocking pass or a silenced engine. Only then is the flag cleared, and
    // the reset request carries into resetAfterReload for this pass only.
    if (reloadPending.load() && (blocking || engineSilenced))
    {
        reloadPending.exchange (false);
        resetAfterReload = reloadNeedsReset.exchange (false);
    }
    else
    {
        // Any other pass starts without a reset.
        resetAfterReload = false;
    }

    // False while the reload is still waiting.
    return ! reloadPending.load();
}

void TarvexDataModel::endUpdate (bool, bool)
{
    // Records whether a gated change is still waiting after this pass.
    gatePending = isGateWaiting (CommitGate::silenced) || isGateWaiting (CommitGate::auditionInactive);
}

//==============================================================================
void TarvexDataModel::invalidated (const InvalidationRecord& record, bool)
{
    bool checkAssignments = false;

    for (const auto& entry : record.entries)
    {
        switch (entry.channel)
        {
            case InvalidationChannel::audition:
                // The pointer is used only after the cache confirms its serial. Only a switch that
                // now reads on triggers exclusivity, so the switches turned off by
                // makeAuditionExclusive never lead back here.
                if (DataModelCache::getInstance()->isAlive (entry.child, entry.childSerial))
                    if (const auto* audition = dynamic_cast<const DataModelBool*> (entry.child))
                        if (flagOf (audition->getValueVar()))
                            makeAuditionExclusive (*audition);
                break;

            case InvalidationChannel::document:
                // Only records about this root itself count, matched by both pointer and serial.
                if (entry.child == this && entry.childSerial == getSerial())
                {
                    // Attaching a new tree needs a reset as well as a reload, while a snapshot
                    // copy only reloads. Either one can bring in assignments whose units are
                    // absent.
                    if (entry.code == ChangeCode::attached)
                    {
                        reloadPending.exchange (true);
                        reloadNeedsReset.exchange (true);
                        checkAssignments = true;
                    }
                    else if (entry.code == ChangeCode::copiedFromSnapshot)
                    {
                        reloadPending.exchange (true);
                        checkAssignments = true;
                    }
                }
                break;

            case InvalidationChannel::modSourceContainer:
            case InvalidationChannel::devicesContainer:
            case InvalidationChannel::modAssignmentsContainer:
                // Units coming or going may orphan assignments; assignments coming or going do not.
                if (entry.child != modAssignments.get()
                    && (entry.code == ChangeCode::elementsAdded || entry.code == ChangeCode::elementsRemoved))
                    checkAssignments = true;
                break;

            default:
                break;
        }
    }

    // Runs once per record, however many entries asked for it.
    if (checkAssignments)
        removeDanglingModAssignments();
}

void TarvexDataModel::makeAuditionExclusive (const DataModelBool& switchedOn)
{
    // The switches turned off here are grouped under one change scope of this kind.
    const ChangeScope scope (ChangeScopeKind::exclusiveAudition, this);

    for (int i = 0; i < modSources->getNumElements(); ++i)
        if (const auto* source = unitAt<DataModelModSourceBase> (*modSources, i))
            if (auto* audition = source->getPreFilterAudition(); audition != nullptr && audition != &switchedOn)
                audition->setValue (false);

    if (auto& controlAudition = control->getPreFilterAudition(); &controlAudition != &switchedOn)
        controlAudition.setValue (false);
}

void TarvexDataModel::removeDanglingModAssignments()
{
    // The UUIDs that the look-ups below find, gathered once: a look-up per assignment walks every
    // unit, which made loading a long document quadratic.
    std::unordered_set<juce::Uuid, UuidHash> sourceUuids, targetUuids;

    // Sources are gathered from the macro, MIDI and main containers, the same three that
    // findModSourceByUuid searches.
    for (const auto* container : { macroModSources.get(), midiModSources.get(), modSources.get() })
        for (int i = 0; i < container->getNumElements(); ++i)
            if (const auto* source = unitAt<DataModelModSourceBase> (*container, i))
                sourceUuids.insert (source->getUuidValue().getUuid());

    // Targets come from the devices and the main sources, through getAllModTargets.
    for (auto* target : getAllModTargets())
        targetUuids.insert (target->getUuidValue().getUuid());

    // A null UUID never counts as found, so an assignment with an unset source or target is
    // treated as dangling.
    const auto found = [] (const auto& uuids, const juce::Uuid& uuid) { return ! uuid.isNull() && uuids.count (uuid) != 0; };
    // The trees are collected first and removed afterwards, because removing while walking the
    // live list would shift the indices still to come.
    std::vector<juce::ValueTree> dangling;

    for (int i = 0; i < modAssignments->getNumElements(); ++i)
    {
        const auto* assignment = unitAt<DataModelModAssignment> (*modAssignments, i);

        // An assignment is kept only when both its target and its source are found; elements that
        // are not assignments are left alone.
        if (assignment != nullptr
            && ! (found (targetUuids, assignment->getTargetUuid().getUuid()) && found (sourceUuids, assignment->getSourceUuid().getUuid())))
            dangling.push_back (assignment->getTree());
    }

    // When nothing dangles, no scope is opened and nothing changes.
    if (dangling.empty())
        return;

    const ChangeScope scope (ChangeScopeKind::removeDanglingAssignments, this);
    auto& containerElement = modAssignments->getTree();

    for (const auto& element : dangling)
    {
        // Each tree is looked up again because earlier removals shift the indices; a tree that is
        // already gone is skipped.
        const int index = containerElement.indexOf (element);

        if (index < 0)
            continue;

        // If the removed assignment is the selected one, the selection is cleared first.
        if (index == modAssignments->getSelectedIndex())
            modAssignments->setSelectedIndex (-1);

        // The container's tree listener takes the assignment out of its live list.
        containerElement.removeChild (index, nullptr);
    }
}

//==============================================================================
DataModelModSourceBase* TarvexDataModel::findModSourceByUuid (const juce::Uuid& uuid) const
{
    // A null UUID matches nothing, not even a unit whose UUID is unset.
    if (uuid.isNull())
        return nullptr;

    // The containers are searched in order and the first match wins.
    for (const auto* container : { macroModSources.get(), midiModSources.get(), modSources.get() })
        for (int i = 0; i < container->getNumElements(); ++i)
            if (auto* source = unitAt<DataModelModSourceBase> (*container, i); source != nullptr && source->getUuidValue().getUuid() == uuid)
                return source;

    return nullptr;
}

DataModelModTargetBase* TarvexDataModel::findModTargetByUuid (const juce::Uuid& uuid) const
{
    if (uuid.isNull())
        return nullptr;

    // Each unit searches its own targets; devices are searched before the main sources.
    for (const auto* container : std::initializer_list<const DataModelContainerBase*> { devices.get(), modSources.get() })
        for (int i = 0; i < container->getNumElements(); ++i)
            if (const auto* unit = unitAt<DataModelUnitBase> (*container, i))
                if (auto* target = unit->findModTargetByUuid (uuid))
                    return target;

    return nullptr;
}

std::vector<DataModelModTargetBase*> TarvexDataModel::getAllModTargets() const
{
    std::vector<DataModelModTargetBase*> targets;

    // The devices' targets come before the sources' targets, each unit appending its own in its
    // own order.
    for (const auto* container : std::initializer_list<const DataModelContainerBase*> { devices.get(), modSources.get() })
        for (int i = 0; i < container->getNumElements(); ++i)
            if (const auto* unit = unitAt<DataModelUnitBase> (*container, i))
                unit->appendModTargetsTo (targets);

    return targets;
}

//==============================================================================
juce::String TarvexDataModel::oversamplingToText (int exponent)
{
    if (exponent == 0)
        return "Off";

    // The stored value is an exponent of two: 1 gives "2x" and 2 gives "4x".
    return juce::String (juce::roundToInt (std::pow (2.0, exponent))) + "x";
}

juce::String TarvexDataModel::limiterToText (int setting)
{
    // A setting out of range gets empty text rather than a read past the end of the table.
    return juce::isPositiveAndBelow (setting, numLimiterSettings) ? juce::String (limiterSettings[(size_t) setting].text) : juce::String();
}

juce::String TarvexDataModel::latencyCompensationToText (int mode)
{
    switch (mode)
    {
        case 0:  return "Off";
        case 1:  return "Manual";
        case 2:  return "Auto";
        // Any other mode gets empty text.
        default: return {};
    }
}

float TarvexDataModel::limiterGainFor (int setting)
{
    // The setting is clamped into 0..7, so -1 gives the Off gain of 0 and 9 gives the +24dB gain.
    return limiterSettings[(size_t) juce::jlimit (0, numLimiterSettings - 1, setting)].gain;
}
} // namespace tarvex
