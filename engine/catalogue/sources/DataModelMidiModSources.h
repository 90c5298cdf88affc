#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelInt.h"

#include <memory>

namespace tarvex
{
// The MIDI sources. Every document has one of each, with fixed UUIDs so that stored assignments
// find them. Velocity, key and gate follow each voice's note; pitch bend and controllers are shared
// by all voices.

// "MIDI Velocity": the velocity of the voice's last note-on.
class DataModelMidiVelocityModSource final : public DataModelModSourceBase
{
public:
    using DataModelModSourceBase::DataModelModSourceBase;

    bool hasProcess (const RuntimeState&) const override { return false; }
    bool hasUpdateCommand() const override { return false; }
    bool receivesNoteOn() const override { return true; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;
};

// "MIDI Key": the voice's key, set on every note-on.
class DataModelMidiKeyModSource final : public DataModelModSourceBase
{
public:
    using DataModelModSourceBase::DataModelModSourceBase;

    bool hasResettableState() const override { return false; }
    bool hasProcess (const RuntimeState&) const override { return false; }
    bool hasUpdateCommand() const override { return false; }
    bool receivesKey() const override { return true; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;
};

// "MIDI PitchBend": the pitch wheel, smoothed, swinging around zero.
class DataModelMidiPitchBendModSource final : public DataModelModSourceBase
{
public:
    using DataModelModSourceBase::DataModelModSourceBase;

    bool hasResettableState() const override { return false; }
    bool hasUpdateCommand() const override { return false; }
    bool isBipolar() const override { return true; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;
};

// "MIDI CC": one controller, chosen by "ccidx", smoothed.
class DataModelMidiCCModSource final : public DataModelModSourceBase
{
public:
    DataModelMidiCCModSource (int typeId, const juce::ValueTree& source);

    bool hasResettableState() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelInt& getControllerNumber() const noexcept { return *controllerNumber; } // "ccidx", 0..127

    // The controller's MIDI name where it has one, else its number.
    static juce::String controllerToText (int controller);

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> controllerNumber;
};

// "MIDI Gate": whether the voice's note is held.
class DataModelMidiGateModSource final : public DataModelModSourceBase
{
public:
    using DataModelModSourceBase::DataModelModSourceBase;

    bool hasResettableState() const override { return false; }
    bool hasProcess (const RuntimeState&) const override { return false; }
    bool hasUpdateCommand() const override { return false; }
    bool receivesNoteOn() const override { return true; }
    bool receivesNoteOff() const override { return true; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;
};
} // namespace tarvex
