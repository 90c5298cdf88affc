#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "catalogue/SourceDisplayHistory.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelInt.h"

#include <memory>

namespace tarvex
{
// "Pitch Tracker": the pitch of a monophonic audio input as a position within a note range, or
// the clarity of the detection. One runtime unit serves every voice.
class DataModelPitchTrackerModSource final : public DataModelModSourceBase
{
public:
    DataModelPitchTrackerModSource (int typeId, const juce::ValueTree& source);
    ~DataModelPitchTrackerModSource() override;

    // Input port 0 listens to the input "inputsrc" selects; the other ports to nothing.
    int getInputConnection (int port) const override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelInt& getInputSource() const noexcept { return *inputSource; } // "inputsrc"
    DataModelInt& getOutputMode() const noexcept { return *outputMode; }   // "outmode", 0 pitch, 1 clarity
    DataModelInt& getBaseNote() const noexcept { return *baseNote; }       // "basenote", MIDI note
    DataModelInt& getRangeSemitones() const noexcept { return *range; }    // "strange", semitones
    DataModelFloat& getQuality() const noexcept { return *quality; }       // "quali", 0..1
    DataModelFloat& getSmoothing() const noexcept { return *smoothing; }   // "smooth", 0..1

    // "Pitch", "Clarity".
    static juce::String outputModeToText (int mode);

    // The output at the display rate (buffer and write index), never stored.
    SourceDisplayHistory pitchHistory;

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> inputSource, outputMode, baseNote, range;
    std::unique_ptr<DataModelFloat> quality, smoothing;
};
} // namespace tarvex
