/*
 * Builds the command lists that SynthCommandList::run walks, where each command is a function
 * pointer plus the instance data passed to it. Route commands point at RouteRecord objects, and
 * the list's Contents keeps these in its records array so they live as long as those contents.
 * Every change goes through ownContents first, which gives this handle its own commands and
 * records whenever another copy shares them. The add methods append units and routes one by one.
 * addUnitProcess and groupProcesses merge unit process commands into group commands, and the fuse
 * methods, run once the list is complete, fold runs of routes into the command after them. Records
 * replaced by a merge or fold are never removed from records.
 */
#include "SynthCommandList.h"

#include "ClampedProcessCommands.h"
#include "ModulationHistoryWrite.h"
#include "SynthModTargetBase.h"
#include "SynthUnitBase.h"

#include <algorithm>
#include <utility>

namespace tarvex
{
using namespace SynthCommandFunctions;

namespace
{
    // Pointer to the target's modulationSum, which each modulation route adds into; the caller
    // guarantees targetIndex exists in modTargets.
    float* targetSumOf (SynthUnitBase& targetUnit, int targetIndex) noexcept
    {
        return &targetUnit.modTargets[(size_t) targetIndex]->modulationSum;
    }

    // True only for a delayed read with no tap, which goes through the source's history ring. A
    // delay-0 read, or a delayed read served by a history write's tap, is direct.
    bool readsRing (const SynthCommandList::ModulationRead& read) noexcept
    {
        return read.delay > 0 && read.tap == nullptr;
    }

    // The current value, or the tap, of a read that does not go through the ring.
    Direct directOf (const SynthCommandList::ModulationRead& read) noexcept
    {
        // Only used when readsRing is false, so a positive delay here means tap is set and the
        // value comes from tap->taps at the output index; delay 0 reads the unit's current output.
        const auto k = (size_t) read.output;
        return { read.delay > 0 ? &read.tap->taps[k] : &read.unit->modulationOutputs[k] };
    }

    // The history ring of that output plus the delay, so the route reads the value from delay
    // writes ago.
    Delayed ringOf (const SynthCommandList::ModulationRead& read) noexcept
    {
        return { &read.unit->modulationHistory[(size_t) read.output], read.delay };
    }
} // namespace

std::span<const SynthCommand> SynthCommandList::getCommands() const noexcept
{
    // A list that was never appended to, or was cleared, yields an empty span.
    if (contents == nullptr)
        return {};

    return contents->commands;
}

SynthCommandList::Contents& SynthCommandList::ownContents()
{
    // The first change on a fresh or cleared handle allocates the contents.
    if (contents == nullptr)
    {
        contents = new Contents();
    }
    else if (contents->getReferenceCount() > 1)
    {
        // Shared with another handle: copy the commands and take one more reference on each
        // record, so both contents can point at the same records; the other handles keep the old
        // contents unchanged.
        juce::ReferenceCountedObjectPtr<Contents> copy (new Contents());
        copy->commands = contents->commands;
        copy->records.addArray (contents->records);
        // Drops this handle's reference to the shared contents; the copy has a count of 1, so
        // later calls return it without copying again.
        contents = copy;
    }

    return *contents;
}

void SynthCommandList::append (SynthCommandFunction function, void* instanceData)
{
    // Always goes through ownContents, so appending never changes contents that another copy
    // shares.
    ownContents().commands.push_back ({ function, instanceData });
}

template <typename Record, typename... Args>
void SynthCommandList::appendRoute (Args&&... args)
{
    RouteRecord::Ptr record (new Record (std::forward<Args> (args)...));
    auto& own = ownContents();
    // Adding the record to records keeps it alive with these contents; the command itself holds
    // only the raw pointer.
    own.records.add (record);
    own.commands.push_back ({ &Record::run, record.get() });
}

//==============================================================================
void SynthCommandList::addUnitCommand (SynthCommandReceiver& receiver, int index)
{
    // Out-of-range indices add nothing instead of reading past the command table.
    if (index < 0 || index >= CommandIndex::count)
        return;

    // A null entry means the receiver has nothing for this index, so no command is added.
    if (const auto function = receiver.commands[(size_t) index])
        append (function, receiver.getInstanceData());
}

void SynthCommandList::addUnitProcess (SynthUnitBase& unit)
{
    const auto process = unit.commands[CommandIndex::process];
    const auto* table = unit.clampedProcessCommands;

    // Merging needs a previous command and a unit whose table knows this process function;
    // otherwise the process is appended as it is.
    if (isEmpty() || table == nullptr || table->process != process)
    {
        addUnitCommand (unit, CommandIndex::process);
        return;
    }

    // The units of the row so far: one plain process command, or a record of them. A record may be
    // shared with another copy of this list, so a longer row gets a new one.
    const auto& last = contents->commands.back();
    std::vector<SynthUnitBase*> row;

    // The previous command is the same plain process, so the row holds that one unit.
    if (last.function == process)
    {
        row.push_back (static_cast<SynthUnitBase*> (last.instanceData));
    }
    else
    {
        // The previous command is a group form: processEach is indexed by row length minus one,
        // and its record lists the units in order.
        const auto& each = table->processEach;
        const auto found = std::find (each.begin(), each.end(), last.function);

        if (found != each.end())
        {
            const auto& record = *static_cast<const ProcessEachRecord*> (last.instanceData);
            row.assign (record.units.begin(), record.units.begin() + record.numUnits);
        }
    }

    // An unrelated previous command, or a row already holding maxUnits units, leaves nothing to
    // merge, so the unit gets its own plain process command.
    if (row.empty() || (int) row.size() >= ProcessEachRecord::maxUnits)
    {
        addUnitCommand (unit, CommandIndex::process);
        return;
    }

    row.push_back (&unit);
    RouteRecord::Ptr record (new ProcessEachRecord());
    auto& units = static_cast<ProcessEachRecord&> (*record);
    std::copy (row.begin(), row.end(), units.units.begin());
    units.numUnits = (int) row.size();

    auto& own = ownContents();
    own.records.add (record);
    // The last command is replaced in place, so the list length stays the same. Example: a plain
    // process of A followed by unit B gives the row {A, B} and the command processEach[1], whose
    // record holds A then B. Any old record stays in records.
    own.commands.back() = { table->processEach[row.size() - 1], record.get() };
}

void SynthCommandList::groupProcesses (std::span<const size_t> blockStarts, std::span<SynthUnitBase* const> units)
{
    const size_t n = units.size();

    // Grouping needs between 2 and maxUnits units, one block start per unit, and commands to
    // reorder.
    if (n < 2 || n > (size_t) ProcessEachRecord::maxUnits || blockStarts.size() != n || isEmpty())
        return;

    const auto* table = units[0]->clampedProcessCommands;

    // The table must offer group forms, and every unit must share it, which the loop below checks.
    if (table == nullptr || ! table->processesInGroups)
        return;

    // commands refers into the list's own contents, so the rebuild below never touches another
    // copy's commands.
    auto& commands = ownContents().commands;
    const size_t end = commands.size();

    // Blocks must be in order and end within the list. Equal starts give an empty block, which
    // then fails the one-process check.
    if (! std::is_sorted (blockStarts.begin(), blockStarts.end()) || blockStarts.back() > end)
        return;

    // The group command for the process function the blocks share: the plain process, or one of
    // its fused clamps.
    SynthCommandFunction shared = nullptr, group = nullptr;
    // Group forms are indexed by unit count minus one. With n = 3, a plain process maps to
    // processEach[2] and processAndClamp[p] maps to processEachAndClamp[p][2]. Any other function
    // returns null and does not count as a process.
    const auto groupFunctionFor = [table, n] (SynthCommandFunction function) -> SynthCommandFunction
    {
        if (function == table->process)
            return table->processEach[n - 1];

        for (size_t p = 0; p < table->processAndClamp.size(); ++p)
            if (function == table->processAndClamp[p])
                return table->processEachAndClamp[p][n - 1];

        return nullptr;
    };

    std::vector<size_t> processAt (n);

    for (size_t i = 0; i < n; ++i)
    {
        if (units[i]->clampedProcessCommands != table)
            return;

        const size_t blockEnd = i + 1 < n ? blockStarts[i + 1] : end;
        int found = 0;

        // Only commands of unit i are examined; another unit's command inside this block is left
        // where it is.
        for (size_t k = blockStarts[i]; k < blockEnd; ++k)
        {
            const auto& command = commands[k];

            if (command.instanceData != units[i])
                continue;

            if (const auto function = groupFunctionFor (command.function))
            {
                // Every block must use the same process function, so that one group command can
                // stand for all of them.
                if (shared != nullptr && command.function != shared)
                    return;

                shared = command.function;
                group = function;
                processAt[i] = k;
                ++found;
            }
        }

        // Zero or several process commands in a block return early, and the command vector is
        // still unchanged at this point.
        if (found != 1)
            return;
    }

    RouteRecord::Ptr record (new ProcessEachRecord());
    auto& each = static_cast<ProcessEachRecord&> (*record);
    std::copy (units.begin(), units.end(), each.units.begin());
    each.numUnits = (int) n;

    // Worked order: a prefix [0,5), block A = [5,8) with its process at 6, and block B = [8,10)
    // with its process at 9 give 0–4, 5, 8, group, 7. The process commands themselves are dropped.
    std::vector<SynthCommand> grouped (commands.begin(), commands.begin() + (std::ptrdiff_t) blockStarts[0]);
    grouped.reserve (end);

    for (size_t i = 0; i < n; ++i)
        grouped.insert (grouped.end(), commands.begin() + (std::ptrdiff_t) blockStarts[i], commands.begin() + (std::ptrdiff_t) processAt[i]);

    grouped.push_back ({ group, record.get() });

    for (size_t i = 0; i < n; ++i)
    {
        const size_t blockEnd = i + 1 < n ? blockStarts[i + 1] : end;
        grouped.insert (grouped.end(), commands.begin() + (std::ptrdiff_t) processAt[i] + 1, commands.begin() + (std::ptrdiff_t) blockEnd);
    }

    // The dropped process commands pointed at units, not at records, so no record needs removing.
    contents->records.add (record);
    commands = std::move (grouped);
}

void SynthCommandList::addUnitFunction (SynthCommandFunction function, SynthUnitBase& unit)
{
    // A null function adds nothing.
    if (function != nullptr)
        append (function, static_cast<SynthUnitBase*> (&unit));
}

void SynthCommandList::addAudioRoute (SynthUnitBase& source, int sourcePort, SynthUnitBase& destination,
                                      int destinationPort, int delaySamples)
{
    const auto sp = (size_t) sourcePort, dp = (size_t) destinationPort;
    auto* left = &destination.inputLeft[dp];
    auto* right = &destination.inputRight[dp];

    // Both record kinds carry NoPeakLink, so no peak is passed on. Delay 0 reads the source's
    // current left and right outputs, while a positive delay reads the audio history ring of that
    // port.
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
    // Links the source port's output peak to the destination port's input peak, in both the direct
    // and the delayed form.
    const PeakLink peaks { &source.outputPeaks[sp], &destination.inputPeaks[dp] };

    if (delaySamples == 0)
        appendRoute<RouteUnitAudioOutputsAndPeaks::InstanceData> (peaks, StereoDirect { &source.outputLeft[sp], &source.outputRight[sp] }, left, right);
    else
        appendRoute<RouteUnitAudioOutputsAndPeaksDelayed::InstanceData> (peaks, StereoDelayed { &source.audioHistory[sp], delaySamples }, left, right);
}

namespace
{
    // Folds each run of up to Fused::maxRoutes commands of Route's kind that canFold accepts into a
    // Fused record with the command that follows the run; records keeps the new records alive. A run
    // with no other command after it stays as it is, and every command keeps its place in the order.
    template <typename Route, typename Fused, typename AddToRecord, typename CanFold>
    std::vector<SynthCommand> foldRunsIntoNextCommand (const std::vector<SynthCommand>& original,
                                                       juce::ReferenceCountedArray<RouteRecord>& records, AddToRecord&& addToRecord,
                                                       CanFold&& canFold)
    {
        // A command is a route of this kind only if its function is Route::run; only then is its
        // instance data cast to Route and handed to canFold.
        const auto isRoute = [&canFold] (const SynthCommand& command)
        {
            return command.function == &Route::run && canFold (*static_cast<const Route*> (command.instanceData));
        };
        std::vector<SynthCommand> fused;
        fused.reserve (original.size());

        for (size_t i = 0; i < original.size();)
        {
            size_t end = i;

            // Grows the run while the commands are foldable routes, up to Fused::maxRoutes.
            while (end < original.size() && end - i < (size_t) Fused::maxRoutes && isRoute (original[end]))
                ++end;

            // Kept unfolded: a command that starts no run (copied alone), a run that reaches the
            // end of the list, or a full run whose next command is another route. Example, if
            // maxRoutes were 4: six routes then X keep the first four plain, and the other two
            // fold with X.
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

            // The command after the run leaves the list and runs through the record, so one
            // command replaces end - i + 1 commands.
            run.next = original[end];
            records.add (record);
            fused.push_back ({ Fused::forRoutes (run.numRoutes), record.get() });
            i = end + 1;
        }

        return fused;
    }

    // The run length of a folded run of Run's kind, or 0 for any other command.
    template <typename Run>
    int runLengthOf (const SynthCommand& command) noexcept
    {
        // Tries each length's function in turn; a command counts as a folded run only if its
        // function matches one of them.
        for (int n = 1; n <= Run::maxRoutes; ++n)
            if (command.function == Run::forRoutes (n))
                return n;

        return 0;
    }

    // Each folded run of First's kind whose next command is a folded run of Second's kind takes that
    // run in, as a TwoModulationRunsThenCommand.
    template <typename First, typename Second>
    void joinModulationRuns (std::vector<SynthCommand>& commands, juce::ReferenceCountedArray<RouteRecord>& records)
    {
        using Joined = TwoModulationRunsThenCommand<First, Second>;

        // One pass in place: the list keeps its length, and the First and Second records stay in
        // records.
        for (auto& command : commands)
        {
            const int numFirst = runLengthOf<First> (command);
            if (numFirst == 0)
                continue;

            const auto& first = *static_cast<const First*> (command.instanceData);
            const int numSecond = runLengthOf<Second> (first.next);
            if (numSecond == 0)
                continue;

            const auto& second = *static_cast<const Second*> (first.next.instanceData);
            RouteRecord::Ptr record (new Joined());
            auto& joined = static_cast<Joined&> (*record);
            std::copy_n (first.routes.begin(), numFirst, joined.first.begin());
            std::copy_n (second.routes.begin(), numSecond, joined.second.begin());
            joined.next = second.next;
            records.add (record);
            // forRoutes takes both counts to pick the function; the joined record ends with
            // whatever followed the Second run.
            command = { Joined::forRoutes (numFirst, numSecond), record.get() };
        }
    }

    template <typename... Factors>
    void foldModulationRuns (std::vector<SynthCommand>& commands, juce::ReferenceCountedArray<RouteRecord>& records)
    {
        using Fused = ModulationRoutesThenCommand<Factors...>;

        commands = foldRunsIntoNextCommand<ModulationRoute<Factors...>, Fused> (commands, records, [] (Fused& run, const auto& route)
        {
            // Copies each route's target sum and factors into the run; the route's own record
            // remains in records.
            run.routes[(size_t) run.numRoutes++] = { route.targetSum, route.factors };
        }, [] (const auto&) { return true; });
    }
} // namespace

void SynthCommandList::fuseAudioRoutesIntoNextCommand()
{
    if (isEmpty())
        return;

    using Route = RouteUnitAudioOutputs::InstanceData;
    auto& own = ownContents();

    // The record keeps only the left source and destination pointers. canFold sees all four
    // pointers and decides which routes may fold.
    own.commands = foldRunsIntoNextCommand<Route, AudioRoutesThenCommand> (own.commands, own.records, [] (AudioRoutesThenCommand& run, const Route& route)
    {
        run.routes[(size_t) run.numRoutes++] = { route.source.left, route.destinationLeft };
    }, [] (const Route& route)
    {
        return AudioRoutesThenCommand::canFold (route.source.left, route.source.right, route.destinationLeft, route.destinationRight);
    });
}

void SynthCommandList::fuseRoutesIntoNextCommand()
{
    if (isEmpty())
        return;

    // Each pass works on the result of the one before, so a run's next command may already be a
    // folded run. Direct with Amount folds before the dual Direct, Direct, Amount pass, so a dual
    // run can take that folded run as its next, which is the pair joinModulationRuns looks for.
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
    // Dual routes followed by single ones, as a target with both kinds of assignment gets them.
    joinModulationRuns<ModulationRoutesThenCommand<Direct, Direct, Amount>, ModulationRoutesThenCommand<Direct, Amount>> (own.commands, own.records);
    // The contents are already this list's own, so ownContents inside this call returns the same
    // object and own stays valid.
    fuseAudioRoutesIntoNextCommand();

    // The write then hands over with a jump, and the list walk takes one step less.
    for (size_t i = 0; i + 1 < own.commands.size(); ++i)
    {
        // isPlainWrite limits this to writes that do not chain yet, so a write switched here is
        // not taken again.
        if (! ModulationHistoryWrite::isPlainWrite (own.commands[i]))
            continue;

        auto& write = *static_cast<ModulationHistoryWrite*> (own.commands[i].instanceData);
        write.next = own.commands[i + 1];
        own.commands[i].function = ModulationHistoryWrite::forOutputs (write.numOutputs, true);
        // After the erase, index i + 1 holds the command that followed the one taken in. A write
        // that follows another write becomes its next and stays plain itself.
        own.commands.erase (own.commands.begin() + (std::ptrdiff_t) i + 1);
    }
}

void SynthCommandList::addModulationRoute (SynthUnitBase& source, int sourceOutput, SynthUnitBase& targetUnit,
                                           int targetIndex, const CommittedValue<float>* amount, int delay)
{
    // With no tap, a positive delay always reads the ring.
    addModulationRoute ({ &source, sourceOutput, delay }, targetUnit, targetIndex, amount);
}

void SynthCommandList::addModulationRoute (const ModulationRead& source, SynthUnitBase& targetUnit, int targetIndex,
                                           const CommittedValue<float>* amount)
{
    using namespace RouteModulation;
    auto* sum = targetSumOf (targetUnit, targetIndex);

    // Keeps the write whose taps this route may point into.
    keepTapAlive (source);

    // Four record kinds: a direct or a ring read, each with or without an amount pointer.
    if (! readsRing (source))
    {
        if (amount == nullptr)
            appendRoute<InstanceDataSingle> (sum, directOf (source));
        else
            appendRoute<InstanceDataSingleAmt> (sum, directOf (source), Amount { amount });
    }
    else
    {
        if (amount == nullptr)
            appendRoute<InstanceDataSingleDly> (sum, ringOf (source));
        else
            appendRoute<InstanceDataSingleDlyAmt> (sum, ringOf (source), Amount { amount });
    }
}

void SynthCommandList::addDualModulationRoute (SynthUnitBase& source1, int output1, SynthUnitBase& source2, int output2,
                                               SynthUnitBase& targetUnit, int targetIndex,
                                               const CommittedValue<float>* amount, int delay1, int delay2)
{
    addDualModulationRoute ({ &source1, output1, delay1 }, { &source2, output2, delay2 }, targetUnit, targetIndex, amount);
}

void SynthCommandList::addDualModulationRoute (ModulationRead first, ModulationRead second, SynthUnitBase& targetUnit,
                                               int targetIndex, const CommittedValue<float>* amount)
{
    using namespace RouteModulation;

    // Puts a single delayed read first. After this step, a delayed second read means the first
    // read is delayed too.
    if (first.delay == 0 && second.delay > 0)
        std::swap (first, second);

    // A ring read second turns the first into a ring read as well, since its delay is positive
    // after the swap. So the branches below never see a direct first with a ring second. Example:
    // delays 0 and 3 with no tap swap to 3 and 0, giving the Dly1 kind.
    if (readsRing (second))
        first.tap = nullptr;

    // Runs after the tap may be cleared, so a dropped tap is not kept alive.
    keepTapAlive (first);
    keepTapAlive (second);

    auto* sum = targetSumOf (targetUnit, targetIndex);

    if (! readsRing (first))
    {
        if (amount == nullptr)
            appendRoute<InstanceDataDual> (sum, directOf (first), directOf (second));
        else
            appendRoute<InstanceDataDualAmt> (sum, directOf (first), directOf (second), Amount { amount });
    }
    else if (! readsRing (second))
    {
        if (amount == nullptr)
            appendRoute<InstanceDataDualDly1> (sum, ringOf (first), directOf (second));
        else
            appendRoute<InstanceDataDualDly1Amt> (sum, ringOf (first), directOf (second), Amount { amount });
    }
    else
    {
        if (amount == nullptr)
            appendRoute<InstanceDataDualDly2> (sum, ringOf (first), ringOf (second));
        else
            appendRoute<InstanceDataDualDly2Amt> (sum, ringOf (first), ringOf (second), Amount { amount });
    }
}

ModulationHistoryWrite& SynthCommandList::addModulationHistoryWrite (SynthUnitBase& unit, int numOutputs,
                                                                     const std::array<std::int32_t, 4>& tapDelays)
{
    // The write lives in a record of this list, and the returned reference stays valid while any
    // contents hold that record.
    RouteRecord::Ptr record (new ModulationHistoryWrite());
    auto& write = static_cast<ModulationHistoryWrite&> (*record);
    write.unit = &unit;
    write.numOutputs = numOutputs;
    write.tapDelays = tapDelays;

    auto& own = ownContents();
    own.records.add (record);
    // Appended in its plain form; fuseRoutesIntoNextCommand may later switch it to the form that
    // runs the next command.
    own.commands.push_back ({ ModulationHistoryWrite::forOutputs (numOutputs, false), record.get() });
    return write;
}

void SynthCommandList::keepTapAlive (const ModulationRead& read)
{
    // Only a read that will actually use the tap needs the write. A write already in these records
    // gains another entry, which is one more reference.
    if (read.delay > 0 && read.tap != nullptr)
        ownContents().records.add (read.tap);
}
} // namespace tarvex
