/*
 * Builds the document's control block from eleven value children. Each child is created with its
 * key, default and range, and some also get a commit gate or an invalidation channel. They are
 * then added as children in a fixed order. The node listens to three of them; on any change the
 * callback reads the live values under a read scope and switches the pre-filter audition off when
 * MIDI control is on. The destructor removes those listeners.
 */
#include "DataModelSynthControl.h"

#include "DataModelRoot.h"
#include "MidiNoteText.h"
#include "NumberText.h"

namespace tarvex
{
namespace
{
// Sentinels telling configured to skip the gate or the channel.
constexpr int noGate = -1, noChannel = -1;

// Attaches an optional gate and channel to a new value and returns ownership, so each member
// initialiser builds and configures its child in one expression.
template <typename Value>
std::unique_ptr<Value> configured (std::unique_ptr<Value> value, int gate, int channel)
{
    if (gate != noGate)
        value->addCommitGate (gate);

    if (channel != noChannel)
        value->addInvalidationChannel (channel);

    return value;
}
} // namespace

DataModelSynthControl::DataModelSynthControl (const juce::Identifier& tag)
    : DataModelBase (tag, "synthctrl", 0),
      triggerDisplay (1, triggerDisplaySize),
      ctrlMidiOn (configured (std::make_unique<DataModelBool> ("ctrlmidion", false), CommitGate::auditionInactive, noChannel)),
      ctrlScOn (configured (std::make_unique<DataModelBool> ("ctrlscon", false), CommitGate::auditionInactive, noChannel)),
      voicingMode (configured (std::make_unique<DataModelInt> ("voicingmode", alwaysOn, alwaysOn, poly, 1, voicingModeToText),
                               CommitGate::silenced, InvalidationChannel::voicing)),
      polyphony (configured (std::make_unique<DataModelInt> ("polyphony", 4, 1, 4, 1), noGate, InvalidationChannel::voicing)),
      triggerNote (std::make_unique<DataModelInt> ("trgmidinote", 69, 0, 127, 1, midiNoteToText)),
      triggerRelease (std::make_unique<DataModelFloat> ("reltime", 0.1f, 0.00001f, 1.0f, 0.00001f)),
      triggerGain (std::make_unique<DataModelFloat> ("gain", 0.0f, -6.0f, 48.0f, 0.00001f)),
      preFilter (configured (std::make_unique<DataModelBool> ("prefilt", false), CommitGate::auditionInactive, noChannel)),
      preFilterAudition (configured (std::make_unique<DataModelBool> ("prefiltaud", false), CommitGate::silenced,
                                     InvalidationChannel::audition)),
      preFilterFrequency (std::make_unique<DataModelFloat> ("prefiltfreq", 500.0f, 20.0f, 16000.0f, 1.0f)),
      polyAutoFade (configured (std::make_unique<DataModelBool> ("polyautofade", false), CommitGate::silenced, noChannel))
{
    // Every value member must be listed here, or it is owned but not added as a child.
    for (auto* child : std::initializer_list<DataModelBase*> { ctrlMidiOn.get(), ctrlScOn.get(), voicingMode.get(),
                                                               polyphony.get(), triggerNote.get(), triggerRelease.get(),
                                                               triggerGain.get(), preFilter.get(), preFilterAudition.get(),
                                                               preFilterFrequency.get(), polyAutoFade.get() })
        addChild (child);

    // The destructor unregisters the same three through watchedValues, so registration and removal
    // stay in step.
    for (auto* watched : watchedValues())
        watched->addChangeListener (this);

    // One channel of 16384 samples, zeroed before the trigger detector writes into it.
    triggerDisplay.clear();
}

DataModelSynthControl::~DataModelSynthControl()
{
    for (auto* watched : watchedValues())
        watched->removeChangeListener (this);
}

std::array<juce::ChangeBroadcaster*, 3> DataModelSynthControl::watchedValues() const noexcept
{
    return { ctrlMidiOn.get(), voicingMode.get(), preFilterAudition.get() };
}

// Any mode other than the two known ones yields an empty text.
juce::String DataModelSynthControl::voicingModeToText (int mode)
{
    switch (mode)
    {
        case alwaysOn: return "Always on";
        case poly:     return "Poly";
        default:       return {};
    }
}

void DataModelSynthControl::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The audition of the trigger's pre-filter means nothing while MIDI drives the notes. Heard of
    // on the message thread, while a host's thread may be loading a document into this one.
    const auto auditionWhileMidiDrives = [this]
    {
        // The scope ends when the lambda returns, so the audition is switched off after the read
        // scope has been released.
        const ReadScope reading (getRoot());
        return flagOf (ctrlMidiOn->getValueVar()) && flagOf (preFilterAudition->getValueVar());
    };

    if (auditionWhileMidiDrives())
        preFilterAudition->setValue (false);
}
} // namespace tarvex
