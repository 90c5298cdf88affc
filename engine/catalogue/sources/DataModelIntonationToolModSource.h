#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace tarvex
{
// One recorded pitch curve: per point the normalised pitch (channel 0) and the clarity (channel 1).
// The recording voice writes a point and then stores the count with release, so a display that
// loads the count with acquire never reads a point before it is written.
struct IntonationCurve
{
    static constexpr int capacity = 10240;

    IntonationCurve() { points.clear(); }

    juce::AudioBuffer<float> points { 2, capacity };
    std::atomic<int> count { 0 };
};

// "Intonation": records the pitch curve of an audio input for a set time into a reference or a
// comparison curve when a display asks for it, for the display to compare. Its modulation output
// is always 0. One runtime unit serves every voice.
class DataModelIntonationToolModSource final : public DataModelModSourceBase
{
public:
    DataModelIntonationToolModSource (int typeId, const juce::ValueTree& source);
    ~DataModelIntonationToolModSource() override;

    // Input port 0 listens to the input "inputsrc" selects; the other ports to nothing.
    int getInputConnection (int port) const override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelInt& getInputSource() const noexcept { return *inputSource; }     // "inputsrc"
    DataModelInt& getOperationMode() const noexcept { return *operationMode; } // "opmode", 0 reference, 1 comparison
    DataModelFloat& getDuration() const noexcept { return *duration; }         // "refdur", s

    // "Reference", "Comparison".
    static juce::String operationModeToText (int mode);

    IntonationCurve& curveFor (int operationMode) noexcept { return operationMode == 1 ? comparisonCurve : referenceCurve; }

    // Display members, never stored. A display sets recordRequest; the runtime unit clears it when
    // the recording ends.
    std::atomic<bool> recordRequest { false };
    IntonationCurve referenceCurve, comparisonCurve;
    std::atomic<bool> recording { false };
    RelaxedAtomic<int> pointsPerSecond { 0 }; // the analysis rate of the runtime unit

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> inputSource, operationMode;
    std::unique_ptr<DataModelFloat> duration;
};
} // namespace tarvex
