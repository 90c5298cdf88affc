#pragma once

#include "HostValues.h"
#include "MacroControlSources.h"
#include "Runtime.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace tarvex
{
class DataModelModTargetBase;
class TarvexDataModel;
} // namespace tarvex

namespace tarvexlib::TarvexCore
{
// One engine as a host program drives it: the document, its runtime, the outer element of the
// loaded document, the host's transport and control values, and the numbering of the loaded
// document's sources and modulation targets that the TarvexCore functions work with.
//
// The host writes bpm, isPlaying, ppqPosition, liveHostValues and meteringRequested before each
// block on the audio thread; everything else changes only in the TarvexCore functions of the
// editing thread.
class TarvexInstance : public tarvex::Runtime::RuntimeStateUpdateListener
{
public:
    // A document in its constructed state, not yet attached, and its runtime for four voices
    // (builder thread started, silent until prepared and built).
    TarvexInstance();

    // The runtime goes first (its builder thread stops), then the document.
    ~TarvexInstance() override;

    // Message thread: passes the latency on to the host's callback, when there is one.
    void latencyChanged (int latencySamples) override;
    // Message thread: passes the report on to the host's build callback, when there is one.
    void buildsReported (const tarvex::BuildReport& report) override;

    //==============================================================================
    std::unique_ptr<tarvex::TarvexDataModel> dataModel;
    std::unique_ptr<tarvex::Runtime> runtime;

    // The loaded document's outer element: the document element and its "PARAM" elements.
    juce::ValueTree documentTree { "Tarvex" };

    double bpm = 120.0;
    bool isPlaying = false;
    double ppqPosition = 0.0;

    // Set while something reads the devices' port meters; they stay at 0 otherwise.
    bool meteringRequested = false;

    // The control values the loaded document asks for, and those the host drives (copied into
    // the document before each block).
    tarvex::HostValues documentHostValues;
    tarvex::HostValues liveHostValues;

    // The loaded document's own sources in "modsources": the host drives only those after them.
    int builtInModSourceCount = 0;
    int lastBuiltInModSourceIndex = -1;

    // Every modulation target of the loaded document: those of the devices, then of the general
    // sources, in container order. Valid until the next load.
    std::vector<tarvex::DataModelModTargetBase*> modTargets;

    // Host-rate samples; called on the message thread.
    std::function<void (int)> latencyCallback;

    // What became of the builds, after every take-over and every build that ended without a
    // graph; called on the message thread, after latencyCallback when both are.
    std::function<void (const tarvex::BuildReport&)> buildCallback;

    // What setMacroValue may write on the audio thread, republished after every load and added
    // control.
    tarvex::MacroControlSources macroControls;

private:
    JUCE_DECLARE_NON_COPYABLE (TarvexInstance)
};
} // namespace tarvexlib::TarvexCore
