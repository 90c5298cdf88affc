#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "catalogue/DataModelModSourceBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace tarvexlib::TarvexCore
{
class TarvexInstance;
}

namespace quorvane
{
// What the processor shares with its editor. The processor writes everything; the editor reads.
// The atomics are written by the audio thread; the loaded mode, the element indices and the band
// meters by each mode load, under elementsLock, which the editor holds while it reads them (a load
// runs on the message thread, or offline on a host's thread). An index is -1 where the loaded
// document has no such element.
struct ProcessorSharedState
{
    juce::AudioProcessorValueTreeState* hostParameters = nullptr;
    juce::AudioProcessorValueTreeState* internalParameters = nullptr;

    // The processor's holder, so a reader always reaches the instance the processor holds now.
    std::unique_ptr<tarvexlib::TarvexCore::TarvexInstance>* engineInstance = nullptr;

    std::atomic<std::int64_t> lastProcessTimeMs { 0 }; // wall clock at the end of the last block; 0 before
    std::atomic<bool> muted { false };                  // the last block was bypassed or "Enable" was off
    std::atomic<int> meterReaders { 0 };                // views reading the band meters; the engine feeds them only then

    std::array<int, 3> bandInputDevice { -1, -1, -1 };    // "Src 1" .. "Src 3"
    std::array<int, 3> bandOutputDevice { -1, -1, -1 };   // "Gain Low 2", "Gain Mid 2", "Gain High 2"
    std::array<int, 3> bandEnvelopeSource { -1, -1, -1 }; // "EnvFol 2 Low" .. "EnvFol 2 High"
    std::array<int, 2> crossoverModTarget { -1, -1 };     // the split device's crossover targets
    int loadedBandIndex = -1;                             // the loaded mode; -1 before the first load
    int loadedCharacter = -1;

    // The document objects whose meters the editor's visualiser reads, per band: the band's input
    // tap ("Src n"), its output gain device and its envelope follower (the elements the indices
    // above name). Retained by each load, so the editor never reads the document's lists, which
    // the builder thread rewrites. Null where the loaded document has no such element.
    struct BandMeterSources
    {
        tarvex::DataModelDeviceBase::Ptr input;
        tarvex::DataModelDeviceBase::Ptr output;
        tarvex::DataModelModSourceBase::Ptr envelope;
    };
    std::array<BandMeterSources, 3> bandMeters;

    // Held briefly by a load while it writes the mode and element fields above, and by the editor
    // while it copies them.
    juce::SpinLock elementsLock;
};

// Counts one reader of the band meters in ProcessorSharedState::meterReaders while it lives.
class ScopedMeterReader
{
public:
    explicit ScopedMeterReader (ProcessorSharedState& state) noexcept : readers (state.meterReaders) { readers.fetch_add (1); }
    ~ScopedMeterReader() { readers.fetch_sub (1); }

    ScopedMeterReader (const ScopedMeterReader&) = delete;
    ScopedMeterReader& operator= (const ScopedMeterReader&) = delete;

private:
    std::atomic<int>& readers;
};
} // namespace quorvane
