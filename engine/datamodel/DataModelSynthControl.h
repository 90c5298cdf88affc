#pragma once

#include "DataModelBool.h"
#include "DataModelFloat.h"
#include "DataModelInt.h"
#include "RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

namespace tarvex
{
// The document's "control" block: where notes come from (MIDI or the audio trigger), how voices
// are allocated, the trigger's key, release, gain and pre-filter, and the audition of the
// pre-filtered trigger signal. The runtime reads the committed values every block. Switching MIDI
// control on switches that audition off.
class DataModelSynthControl : public DataModelBase,
                              private juce::ChangeListener
{
public:
    enum VoicingMode : int
    {
        alwaysOn = 0, // one continuous voice
        poly = 1
    };

    static constexpr int triggerDisplaySize = 16384;

    explicit DataModelSynthControl (const juce::Identifier& tag);
    ~DataModelSynthControl() override;

    static juce::String voicingModeToText (int mode);

    DataModelBool& getMidiControl() const noexcept { return *ctrlMidiOn; }         // "ctrlmidion"
    DataModelBool& getSideChainTrigger() const noexcept { return *ctrlScOn; }      // "ctrlscon"
    DataModelInt& getVoicingMode() const noexcept { return *voicingMode; }         // "voicingmode"
    DataModelInt& getPolyphony() const noexcept { return *polyphony; }             // "polyphony"
    DataModelInt& getTriggerNote() const noexcept { return *triggerNote; }         // "trgmidinote"
    DataModelFloat& getTriggerRelease() const noexcept { return *triggerRelease; } // "reltime", s
    DataModelFloat& getTriggerGain() const noexcept { return *triggerGain; }       // "gain", dB
    DataModelBool& getPreFilter() const noexcept { return *preFilter; }            // "prefilt"
    DataModelBool& getPreFilterAudition() const noexcept { return *preFilterAudition; } // "prefiltaud"
    DataModelFloat& getPreFilterFrequency() const noexcept { return *preFilterFrequency; } // "prefiltfreq", Hz
    DataModelBool& getPolyAutoFade() const noexcept { return *polyAutoFade; }      // "polyautofade"

    // Filled by the trigger detector on the audio thread, without a lock: one value every few
    // samples at the index, which then advances and wraps.
    juce::AudioBuffer<float> triggerDisplay;
    RelaxedAtomic<int> triggerDisplayIndex { 0 };

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The values whose changes may call for switching the audition off.
    std::array<juce::ChangeBroadcaster*, 3> watchedValues() const noexcept;

    const std::unique_ptr<DataModelBool> ctrlMidiOn, ctrlScOn;
    const std::unique_ptr<DataModelInt> voicingMode, polyphony, triggerNote;
    const std::unique_ptr<DataModelFloat> triggerRelease, triggerGain;
    const std::unique_ptr<DataModelBool> preFilter, preFilterAudition;
    const std::unique_ptr<DataModelFloat> preFilterFrequency;
    const std::unique_ptr<DataModelBool> polyAutoFade;
};
} // namespace tarvex
