#include "SynthCommandList.h"

#include "SynthModTargetBase.h"
#include "SynthUnitBase.h"

#include <algorithm>
#include <utility>

namespace tarvex
{
using namespace SynthCommandFunctions;

namespace
{
    float* targetSumOf (SynthUnitBase& targetUnit, int targetIndex) noexcept
    {
        return &targetUnit.modTargets[(size_t) targetIndex]->modulationSum;
    }

    const float* modulationOutputOf (SynthUnitBase& source, int output) noexcept
    {
        return &source.modulationOutputs[(size_t) output];
    }

    Delayed modulationHistoryOf (SynthUnitBase& source, int output, int delay) noexcept
    {
        return { &source.modulationHistory[(size_t) output], delay };
    }
} // namespace

std::span<const SynthCommand> SynthCommandList::getCommands() const noexcept
{
    if (contents == nullptr)
        return {};

    return contents->commands;
}

SynthCommandList::Contents& SynthCommandList::ownContents()
{
    if (contents == nullptr)
    {
        contents = new Contents();
    }
    else if (contents->getReferenceCount() > 1)
    {
        juce::ReferenceCountedObjectPtr<Contents> copy (new Contents());
        copy->commands = contents->commands;
        copy->records.addArray (contents->records);
        contents = copy;
    }

    return *contents;
}

void SynthCommandList::append (SynthCommandFunction function, void* instanceData)
{
    ownContents().commands.push_back ({ function, instanceData });
}

template <typename Record, typename... Args>
void SynthCommandList::appendRoute (Args&&... args)
{
    RouteRecord::Ptr record (new Record (std::forward<Args> (args)...));
    auto& own = ownContents();
    own.records.add (record);
    own.commands.push_back ({ &Record::run, record.get() });
}

//==============================================================================
void SynthCommandList::addUnitCommand (SynthCommandReceiver& receiver, int index)
{
    if (index < 0 || index >= CommandIndex::count)
        return;

    if (const auto function = receiver.commands[(size_t) index])
        append (function, receiver.getInstanceData());
}

void SynthCommandList::addUnitFunction (SynthCommandFunction function, SynthUnitBase& unit)
{
    if (function != nullptr)
        append (function, static_cast<SynthUnitBase*> (&unit));
}

void SynthCommandList::addAudioRoute (SynthUnitBase& source, int sourcePort, SynthUnitBase& destination,
                                      int destinationPort, int delaySamples)
{
    const auto sp = (size_t) sourcePort, dp = (size_t) destinationPort;
    auto* left = &destination.inputLeft[dp];
    auto* right = &destination.inputRight[dp];

    if (delaySamples == 0)
        appendRoute<RouteUnitAudioOutputs::InstanceData> (NoPeakLink {}, StereoDirect { &source.outputLeft[sp], &source.outputRight[sp] }, left, right);
    else
        appendRoute<RouteUnitAudioOutputsDelayed::InstanceData> (NoPeakLink {}, StereoDelayed { &source.audioHistory[sp], delaySamples }, left, right);
}

void SynthCommandList::addAudioRouteWithPeaks (SynthUnitBase& source, int sourcePort, SynthUnitBase& destination,
                                               int destinationPort, int delaySamples)
{
    const auto sp = (size_t) sourcePort, dp = (size_t) destinationPort;
    auto* left = &destination.inputLeft[dp];
    auto* right = &destination.inputRight[dp];
    const PeakLink peaks { &source.outputPeaks[sp], &destination.inputPeaks[dp] };

    if (delaySamples == 0)
        appendRoute<RouteUnitAudioOutputsAndPeaks::InstanceData> (peaks, StereoDirect { &source.outputLeft[sp], &source.outputRight[sp] }, left, right);
    else
        appendRoute<RouteUnitAudioOutputsAndPeaksDelayed::InstanceData> (peaks, StereoDelayed { &source.audioHistory[sp], delaySamples }, left, right);
}

namespace
{
    // Folds each run of up to Fused::maxRoutes commands of Route's kind into a Fused record with
    // the command that follows the run; records keeps the new records alive. A run with no command
    // of another kind after it stays as it is, and every command keeps its place in the order.
    template <typename Route, typename Fused, typename AddToRecord>
    std::vector<SynthCommand> foldRunsIntoNextCommand (const std::vector<SynthCommand>& original,
                                                       juce::ReferenceCountedArray<RouteRecord>& records, AddToRecord&& addToRecord)
    {
        const auto isRoute = [] (const SynthCommand& command) { return command.function == &Route::run; };
        std::vector<SynthCommand> fused;
        fused.reserve (original.size());

        for (size_t i = 0; i < original.size();)
        {
            size_t end = i;

            while (end < original.size() && end - i < (size_t) Fused::maxRoutes && isRoute (original[end]))
                ++end;

            if (end == i || end == original.size() || isRoute (original[end]))
            {
                const auto keep = std::max (end, i + 1);
                fused.insert (fused.end(), original.begin() + (std::ptrdiff_t) i, original.begin() + (std::ptrdiff_t) keep);
                i = keep;
                continue;
            }

            RouteRecord::Ptr record (new Fused());
            auto& run = static_cast<Fused&> (*record);

            for (size_t k = i; k < end; ++k)
                addToRecord (run, *static_cast<const Route*> (original[k].instanceData));

            run.next = original[end];
            records.add (record);
            fused.push_back ({ Fused::forRoutes (run.numRoutes), record.get() });
            i = end + 1;
        }

        return fused;
    }

    template <typename... Factors>
    void foldModulationRuns (std::vector<SynthCommand>& commands, juce::ReferenceCountedArray<RouteRecord>& records)
    {
        using Fused = ModulationRoutesThenCommand<Factors...>;

        commands = foldRunsIntoNextCommand<ModulationRoute<Factors...>, Fused> (commands, records, [] (Fused& run, const auto& route)
        {
            run.routes[(size_t) run.numRoutes++] = { route.targetSum, route.factors };
        });
    }
} // namespace

void SynthCommandList::fuseAudioRoutesIntoNextCommand()
{
    if (isEmpty())
        return;

    using Route = RouteUnitAudioOutputs::InstanceData;
    auto& own = ownContents();

    own.commands = foldRunsIntoNextCommand<Route, AudioRoutesThenCommand> (own.commands, own.records, [] (AudioRoutesThenCommand& run, const Route& route)
    {
        run.routes[(size_t) run.numRoutes++] = { route.source.left, route.source.right, route.destinationLeft, route.destinationRight };
    });
}

void SynthCommandList::fuseRoutesIntoNextCommand()
{
    if (isEmpty())
        return;

    auto& own = ownContents();
    foldModulationRuns<Direct> (own.commands, own.records);
    foldModulationRuns<Direct, Amount> (own.commands, own.records);
    foldModulationRuns<Delayed> (own.commands, own.records);
    foldModulationRuns<Delayed, Amount> (own.commands, own.records);
    foldModulationRuns<Direct, Direct> (own.commands, own.records);
    foldModulationRuns<Direct, Direct, Amount> (own.commands, own.records);
    foldModulationRuns<Delayed, Direct> (own.commands, own.records);
    foldModulationRuns<Delayed, Direct, Amount> (own.commands, own.records);
    foldModulationRuns<Delayed, Delayed> (own.commands, own.records);
    foldModulationRuns<Delayed, Delayed, Amount> (own.commands, own.records);
    fuseAudioRoutesIntoNextCommand();
}

void SynthCommandList::addModulationRoute (SynthUnitBase& source, int sourceOutput, SynthUnitBase& targetUnit,
                                           int targetIndex, const CommittedValue<float>* amount, int delay)
{
    using namespace RouteModulation;
    auto* sum = targetSumOf (targetUnit, targetIndex);
    const Direct now { modulationOutputOf (source, sourceOutput) };

    if (delay == 0)
    {
        if (amount == nullptr)
            appendRoute<InstanceDataSingle> (sum, now);
        else
            appendRoute<InstanceDataSingleAmt> (sum, now, Amount { amount });
    }
    else
    {
        const auto delayed = modulationHistoryOf (source, sourceOutput, delay);

        if (amount == nullptr)
            appendRoute<InstanceDataSingleDly> (sum, delayed);
        else
            appendRoute<InstanceDataSingleDlyAmt> (sum, delayed, Amount { amount });
    }
}

void SynthCommandList::addDualModulationRoute (SynthUnitBase& source1, int output1, SynthUnitBase& source2, int output2,
                                               SynthUnitBase& targetUnit, int targetIndex,
                                               const CommittedValue<float>* amount, int delay1, int delay2)
{
    using namespace RouteModulation;

    auto* first = &source1;
    auto* second = &source2;

    if (delay1 == 0 && delay2 > 0)
    {
        std::swap (first, second);
        std::swap (output1, output2);
        std::swap (delay1, delay2);
    }

    auto* sum = targetSumOf (targetUnit, targetIndex);
    const Direct now1 { modulationOutputOf (*first, output1) };
    const Direct now2 { modulationOutputOf (*second, output2) };
    const auto delayed1 = modulationHistoryOf (*first, output1, delay1);
    const auto delayed2 = modulationHistoryOf (*second, output2, delay2);

    if (delay1 == 0)
    {
        if (amount == nullptr)
            appendRoute<InstanceDataDual> (sum, now1, now2);
        else
            appendRoute<InstanceDataDualAmt> (sum, now1, now2, Amount { amount });
    }
    else if (delay2 == 0)
    {
        if (amount == nullptr)
            appendRoute<InstanceDataDualDly1> (sum, delayed1, now2);
        else
            appendRoute<InstanceDataDualDly1Amt> (sum, delayed1, now2, Amount { amount });
    }
    else
    {
        if (amount == nullptr)
            appendRoute<InstanceDataDualDly2> (sum, delayed1, delayed2);
        else
            appendRoute<InstanceDataDualDly2Amt> (sum, delayed1, delayed2, Amount { amount });
    }
}
} // namespace tarvex
