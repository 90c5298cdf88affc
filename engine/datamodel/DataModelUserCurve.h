#pragma once

#include "DataModelFloat.h"
#include "DataModelValueBase.h"
#include "RelaxedAtomic.h"
#include "UserCurveData.h"

#include <atomic>
#include <memory>

namespace tarvex
{
// A drawn curve, kept in its element's "curvedata" attribute, with the editor's two grid
// settings. Its own "value" is 0 and carries nothing.
//
// The curve is parsed on the thread that changes the element (inside its change scope), into a
// pending list; the value pass only swaps that list in. So however many points a document holds,
// the audio thread neither allocates nor frees for them.
class DataModelUserCurve : public DataModelValueBase
{
public:
    // With any of the three -1 the grids are 4 (2..64) across and 12 (2..24) up; otherwise both
    // are gridMin, in gridMin..gridMax by gridStep.
    DataModelUserCurve (const juce::Identifier& tag, int gridMin, int gridStep, int gridMax);
    ~DataModelUserCurve() override;

    void createValueTree() override;
    void update() override;
    void restoreFromTree (const juce::ValueTree& source) override;

    // Stores a new curve in the element (a change scope of kind 2); committed by the next pass.
    void setPoints (const UserCurveData& curve);

    // The curve the element holds now, for editors to copy, edit and hand back to setPoints.
    UserCurveData getCurrentCurve() const;

    // What runtime units evaluate; it changes only in the value pass, on the audio thread.
    const UserCurvePoints& getCommittedPoints() const noexcept { return committedPoints.points; }
    UserCurveView getCommittedView (bool invert) const noexcept { return { &committedPoints.points, invert }; }

    DataModelFloat& getGridResX() const noexcept { return *gridResX; }
    DataModelFloat& getGridResY() const noexcept { return *gridResY; }

    // Whether an editor marks where the owning source plays the curve, and that place (x, 0..1),
    // which the displayed voice's publish writes.
    bool showsPlayPosition = false;
    RelaxedAtomic<float> playPosition { 0.0f };

    void valueTreePropertyChanged (juce::ValueTree& element, const juce::Identifier& attribute) override;
    void valueTreeRedirected (juce::ValueTree& element) override;

private:
    const juce::MemoryBlock* getCurrentBlob() const;
    void parsePending();

    const std::unique_ptr<DataModelFloat> gridResX, gridResY;
    juce::var curveDataBlob;
    UserCurveData committedPoints, pendingPoints;
    std::atomic<bool> pendingIsNew { false };
};
} // namespace tarvex
