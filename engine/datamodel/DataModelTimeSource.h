#pragma once

#include "DataModelBool.h"
#include "DataModelFloat.h"
#include "DataModelInt.h"

#include <array>
#include <memory>

namespace tarvex
{
// A time or a rate that is either entered directly ("tval") or follows the host tempo as a note
// value ("dnval") times a factor ("dnfac") while "bpms" is on. Its state lives in its four
// children, which the value pass commits; the two readers use only committed values, so they are
// safe on the audio thread after the pass.
class DataModelTimeSource : public DataModelBase
{
public:
    enum Mode : int
    {
        rateMode = 0,    // "tval" is a rate in Hz
        durationMode = 1 // "tval" is a duration in seconds
    };

    static constexpr int numNoteValues = 14;

    // Lengths of the note values in whole notes, indexed by "dnval".
    static const std::array<double, numNoteValues> noteLengthTable;

    DataModelTimeSource (const juce::Identifier& tag, int mode, float defaultValue, float minValue, float maxValue,
                         float interval);
    ~DataModelTimeSource() override;

    // Restores each child from the source's child of the same key.
    void restoreFromTree (const juce::ValueTree& source) override;

    // Both take the host tempo in beats per minute; an unusable tempo counts as 120.
    double getDurationSeconds (double bpm) const noexcept;
    double getRateHz (double bpm) const noexcept;

    int getMode() const noexcept { return mode; }

    // "1/1" .. "1/64T", the texts of "dnval".
    static juce::String noteValueToText (int noteValue);

    DataModelFloat& getTimeValue() const noexcept { return *tval; }
    DataModelBool& getTempoSync() const noexcept { return *bpms; }
    DataModelInt& getNoteFactor() const noexcept { return *dnfac; }
    DataModelInt& getNoteValue() const noexcept { return *dnval; }

private:
    double getSyncedDurationSeconds (double bpm) const noexcept;

    const std::unique_ptr<DataModelFloat> tval;
    const std::unique_ptr<DataModelBool> bpms;
    const std::unique_ptr<DataModelInt> dnfac;
    const std::unique_ptr<DataModelInt> dnval;
    const int mode;
};
} // namespace tarvex
