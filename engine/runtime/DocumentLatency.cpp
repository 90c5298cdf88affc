#include "DocumentLatency.h"

#include "GraphCompiler.h"
#include "Runtime.h"
#include "RuntimeBuilder.h"
#include "RuntimeBusUnits.h"
#include "RuntimeState.h"
#include "datamodel/TarvexDataModel.h"

namespace tarvex
{
std::optional<int> measureDocumentLatency (TarvexDataModel& document, double sampleRate)
{
    if (! (sampleRate >= RuntimeBuilder::minimumSampleRate))
        return std::nullopt;

    {
        // A structure commit put off (the retire list is full) would leave stale lists.
        const juce::ScopedReadLock reading (document.getLock());
        if (! document.commitStructureChanges())
            return std::nullopt;
    }
    document.commitChanges (true);

    // The settings a request carries, as the runtime takes them from the document.
    RuntimeState working (TarvexDataModel::maxVoices), staged (TarvexDataModel::maxVoices);
    const RuntimeBusUnits buses;
    buses.assignTo (working);
    working.sampleRate = sampleRate;
    working.oversamplingExponent = juce::jlimit (0, Runtime::maxOversamplingExponentFor (sampleRate),
                                                 document.getOversampling().getLiveValue());
    working.oversamplingFactor = 1 << working.oversamplingExponent;
    working.engineRate = Runtime::engineRateFor (sampleRate, working.oversamplingExponent);
    const auto compensation = Runtime::latencyCompensationOf (document);
    working.latencyCompensationMode = compensation.mode;
    working.latencyCompensationMs = compensation.ms;
    const auto voicing = Runtime::voicingOf (document, TarvexDataModel::maxVoices);
    working.voices = voicing.voices;
    working.polyphonic = voicing.polyphonic;

    // The build's own stages, as far as the latency.
    RuntimeBuilder::collectCommittedUnits (document, working);
    RuntimeBuilder::setOversamplingLatency (working);

    BuildRecord record;
    {
        // Units report their latency from their live parameters.
        const juce::ScopedReadLock reading (document.getLock());
        if (! record.registerUnits (working, staged))
            return std::nullopt;
    }

    if (! GraphCompiler (working, staged, record).compileGraph())
        return std::nullopt;

    return BuildRecord::roundToSamples (record.hostLatency);
}
} // namespace tarvex
