#pragma once

#include "DataModelBool.h"
#include "DataModelFloat.h"
#include "DataModelInt.h"
#include "DataModelModAssignmentContainer.h"
#include "DataModelRoot.h"
#include "DataModelString.h"
#include "DataModelSynthControl.h"
#include "RelaxedAtomic.h"
#include "TarvexDataModelUndoSystem.h"
#include "catalogue/DataModelUnitContainer.h"
#include "runtime/HostValues.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace tarvex
{
class DataModelModTargetBase;

// The engine document: the root of the data model that an engine instance owns, loads documents
// into and compiles. It has a fixed set of children (settings, the synth control block, four
// modulation-source containers, the devices and the modulation assignments), answers the gate
// questions of the value pass, reacts to its own change records (one pre-filter audition at a time,
// reload flags, removal of assignments whose source or target is gone), and carries the plain
// fields through which the host side, the runtime and the engine processor exchange per-block
// values and status.
class TarvexDataModel : public DataModelRoot,
                        public DataModelRoot::InvalidationListener,
                        public TarvexDataModelUndoSystem
{
public:
    static constexpr int maxVoices = 4;
    static constexpr int numLimiterSettings = 8;

    // The document with its default contents: six Macro sources, the five MIDI sources and the
    // "Voice AR" envelope; no devices, general sources or assignments. It has no tree until it is
    // attached to the engine's outer element.
    TarvexDataModel();
    ~TarvexDataModel() override;

    // Value pass: the limiter gain of the committed "limiter" setting.
    void update() override;
    // The document's element carries the format version.
    void createValueTree() override;

    bool isChannelReady (int gate, bool blocking) override;
    // While a load or undo step waits for silence, no value reaches the readers.
    bool beginUpdate (bool blocking) override;
    void endUpdate (bool blocking, bool allCommitted) override;

    void invalidated (const InvalidationRecord& record, bool structureChanged) override;

    //==============================================================================
    // Sources in "macromodsources", "midimodsources" and "modsources" (not the AR envelope), by the
    // current value of their "uuid"; null for the null UUID or no match.
    DataModelModSourceBase* findModSourceByUuid (const juce::Uuid& uuid) const;
    // Targets of the units in "devices" and "modsources"; null for the null UUID or no match.
    DataModelModTargetBase* findModTargetByUuid (const juce::Uuid& uuid) const;

    // The targets of every device, then of every general source, in container and target order.
    std::vector<DataModelModTargetBase*> getAllModTargets() const;

    // Removes, in one change scope, every assignment whose target or source cannot be found.
    void removeDanglingModAssignments();

    static juce::String oversamplingToText (int exponent);
    static juce::String limiterToText (int setting);
    static juce::String latencyCompensationToText (int mode);
    // The output limiter's gain for a setting; 0 switches the limiter off.
    static float limiterGainFor (int setting);

    //==============================================================================
    DataModelString& getCategory (int index) const noexcept { return *categories[(size_t) index]; } // "prcat1".."prcat3"
    DataModelString& getDescription() const noexcept { return *description; }          // "prdesc"
    DataModelBool& getEnable() const noexcept { return *enable; }                      // "enable"
    DataModelInt& getOversampling() const noexcept { return *oversampling; }           // "oversampling": 2^value
    DataModelInt& getLimiter() const noexcept { return *limiter; }                     // "limiter"
    DataModelInt& getLatencyCompensation() const noexcept { return *latencyCompensation; } // "latcomp"
    DataModelFloat& getManualLatency() const noexcept { return *manualLatency; }       // "latms", ms
    DataModelSynthControl& getControl() const noexcept { return *control; }            // "control"
    DataModelModSourceContainer& getMacroModSources() const noexcept { return *macroModSources; } // "macromodsources"
    DataModelModSourceContainer& getMidiModSources() const noexcept { return *midiModSources; }   // "midimodsources"
    DataModelModSourceContainer& getArModSources() const noexcept { return *arModSources; }       // "armodsources"
    DataModelModSourceContainer& getModSources() const noexcept { return *modSources; }           // "modsources"
    DataModelDeviceContainer& getDevices() const noexcept { return *devices; }                    // "devices"
    DataModelModAssignmentContainer& getModAssignments() const noexcept { return *modAssignments; } // "modassignments"

    //==============================================================================
    // Shared engine fields: plain values, no nodes and no change records.

    // Written by the host side each block just before the runtime processes; copied into the
    // engine context after a successful commit. Audio thread only.
    HostValues hostValues;

    // Whether anything reads the devices' port meters (an editor, a tool). Written by the host
    // side each block; the engine tracks port peaks only while it is set, as that costs a share
    // of every sample.
    RelaxedAtomic<bool> meteringRequested { false };

    RelaxedAtomic<bool> gatePending { false };      // the last value pass held a change back at a gate
    RelaxedAtomic<bool> resetAfterReload { false }; // the last value pass took over a loaded document
    RelaxedAtomic<float> limiterGain { 0.0f };      // output limiter on while above 0.001
    RelaxedAtomic<bool> engineSilenced { true };    // set by the runtime: the output is silent
    RelaxedAtomic<bool> auditionActive { false };   // set by the engine processor each block

    // Status the engine processor publishes every block for observers; nothing reads it back.
    RelaxedAtomic<double> currentVoiceFrequency { 523.25 };
    std::array<RelaxedAtomic<bool>, maxVoices> voiceActive {};
    std::array<RelaxedAtomic<int>, maxVoices> voiceKey { 69, 69, 69, 69 };
    RelaxedAtomic<bool> anyNoteHeld { false };
    std::array<RelaxedAtomic<float>, 2> outputPeakHold {}; // only ever raised
    RelaxedAtomic<bool> limiterReducing { false };

    // Set by the writing thread when a document is loaded (both) or copied back by undo or redo
    // (pending only); consumed by the audio thread's value pass.
    std::atomic<bool> reloadPending { false };
    std::atomic<bool> reloadNeedsReset { false };

private:
    // Switches every other pre-filter audition off.
    void makeAuditionExclusive (const DataModelBool& switchedOn);

    std::array<std::unique_ptr<DataModelString>, 3> categories;
    const std::unique_ptr<DataModelString> description;
    const std::unique_ptr<DataModelBool> enable;
    const std::unique_ptr<DataModelInt> oversampling, limiter, latencyCompensation;
    const std::unique_ptr<DataModelFloat> manualLatency;
    const std::unique_ptr<DataModelSynthControl> control;
    const std::unique_ptr<DataModelModSourceContainer> macroModSources, midiModSources, arModSources, modSources;
    const std::unique_ptr<DataModelDeviceContainer> devices;
    const std::unique_ptr<DataModelModAssignmentContainer> modAssignments;

    JUCE_DECLARE_NON_COPYABLE (TarvexDataModel)
};
} // namespace tarvex
