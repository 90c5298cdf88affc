#include "MidiNoteText.h"

#include <array>

namespace tarvex
{
juce::String midiNoteToText (int note)
{
    static constexpr std::array<const char*, 12> names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // Floored, so a note below 0 still names a note rather than reading outside the table.
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12);
    const int pitchClass = note - octave * 12;
    return juce::String (names[(size_t) pitchClass]) + juce::String (octave - 1);
}
} // namespace tarvex
