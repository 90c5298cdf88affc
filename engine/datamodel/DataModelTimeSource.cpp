/*
 * Implements the time source, held in four children. The readers return either the committed
 * direct value or a tempo-synced length: the note's share of a whole note, divided by the tempo
 * and multiplied by the factor and 240 seconds.
 */
#include "DataModelTimeSource.h"

#include "ChoiceText.h"
#include "HostTempo.h"

namespace tarvex
{
namespace
{
// Same order as noteLengthTable, so index i names the length at i: seven straight values, then
// seven triplets.
constexpr std::array<const char*, DataModelTimeSource::numNoteValues> noteValueTexts {
    "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64",
    "1/1T", "1/2T", "1/4T", "1/8T", "1/16T", "1/32T", "1/64T"
};

// Seconds a whole note lasts at one beat per minute.
constexpr double wholeNoteSecondsAtOneBpm = 240.0;
} // namespace

const std::array<double, DataModelTimeSource::numNoteValues> DataModelTimeSource::noteLengthTable {
    1.0, 1.0 / 2.0, 1.0 / 4.0, 1.0 / 8.0, 1.0 / 16.0, 1.0 / 32.0, 1.0 / 64.0,
    2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0, 1.0 / 12.0, 1.0 / 24.0, 1.0 / 48.0, 1.0 / 96.0
};

DataModelTimeSource::DataModelTimeSource (const juce::Identifier& tag, int modeToUse, float defaultValue, float minValue,
                                          float maxValue, float interval)
    : DataModelBase (tag, "timesource", 0),
      tval (std::make_unique<DataModelFloat> ("tval", defaultValue, minValue, maxValue, interval)),
      bpms (std::make_unique<DataModelBool> ("bpms", false)),
      dnfac (std::make_unique<DataModelInt> ("dnfac", 1, 1, 32, 1)),
      dnval (std::make_unique<DataModelInt> ("dnval", 0, 0, numNoteValues - 1, 1, noteValueToText)),
      mode (modeToUse)
{
    for (auto* child : std::initializer_list<DataModelBase*> { tval.get(), bpms.get(), dnfac.get(), dnval.get() })
        addChild (child);
}

DataModelTimeSource::~DataModelTimeSource() = default; // members go in reverse: "dnval" first

void DataModelTimeSource::restoreFromTree (const juce::ValueTree& source)
{
    // A tree of another type leaves every child as it was.
    if (! hasMatchingType (source))
        return;

    // Children are matched by key, not by position in the tree.
    for (auto* child : children)
        child->restoreFromTree (source.getChildWithName (child->getTag()));
}

double DataModelTimeSource::getSyncedDurationSeconds (double bpm) const noexcept
{
    // Relies on the committed "dnval" staying within 0..13, the range its int is built with.
    const auto length = noteLengthTable[(size_t) dnval->committedValue.get()];
    // At 120 bpm a 1/4 with factor 1 gives 0.25 / 120 * 240 = 0.5 s; factor 3 on a 1/8 gives 0.75
    // s.
    return length / usableTempo (bpm) * (dnfac->committedValue.get() * wholeNoteSecondsAtOneBpm);
}

double DataModelTimeSource::getDurationSeconds (double bpm) const noexcept
{
    return bpms->committedValue ? getSyncedDurationSeconds (bpm) : (double) tval->committedValue.get();
}

double DataModelTimeSource::getRateHz (double bpm) const noexcept
{
    // When synced, the rate is the reciprocal of that length, so a 1/4 at 120 bpm gives 2 Hz;
    // otherwise "tval" is returned as entered.
    return bpms->committedValue ? 1.0 / getSyncedDurationSeconds (bpm) : (double) tval->committedValue.get();
}

juce::String DataModelTimeSource::noteValueToText (int noteValue)
{
    return choiceText (noteValueTexts, noteValue);
}
} // namespace tarvex
