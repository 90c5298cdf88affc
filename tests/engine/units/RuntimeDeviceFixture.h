#pragma once

#include "catalogue/DeviceFactory.h"
#include "catalogue/ModSourceFactory.h"
#include "datamodel/DataModelIds.h"
#include "runtime/EngineContext.h"
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace tarvex::test
{
// A stereo sample.
struct Frame
{
    float left = 0.0f, right = 0.0f;
    bool operator== (const Frame& other) const { return left == other.left && right == other.right; }
};

inline std::ostream& operator<< (std::ostream& os, const Frame& f) { return os << "(" << f.left << ", " << f.right << ")"; }

// Runs one entry of a receiver's command table, as a command list does; a null entry does nothing.
inline void runCommand (SynthCommandReceiver& receiver, int index)
{
    if (const auto function = receiver.commands[(size_t) index])
        function (receiver.getInstanceData(), nullptr);
}

// Runs one command of a unit's modulation targets and then of the unit itself, as the lists order
// them (per block: update; per sample: process; per block: publish).
inline void runWithTargets (SynthUnitBase& unit, int index)
{
    for (auto* target : unit.modTargets)
        if (target != nullptr)
            runCommand (*target, index);

    runCommand (unit, index);
}

// Sets a document value and commits it, as the value pass would.
template <typename Value, typename T>
void setCommitted (Value& value, T newValue)
{
    value.setValue (newValue);
    value.commitValueChanges();
}

// A device or modulation source made by its factory with its runtime unit bound to an engine
// context (48 kHz unless given), prepared and initialised. The unit is driven through its command
// table in the order the command lists use: per block the targets' update and the unit's update
// (and the offline waits the update asked for), per sample the targets' process and then the unit's process, the inputs added into its
// accumulators beforehand as routes add them.
template <typename Document, typename Base>
struct RuntimeUnit
{
    explicit RuntimeUnit (int typeId, double rate = 48000.0)
        : engineRate (rate),
          holder (createByTypeId (typeId)),
          document (dynamic_cast<Document&> (*holder)),
          unit (holder->createSynthUnit())
    {
        context.setEngineRate (engineRate);
        unit->bind (context, nullptr, 0);
        unit->prepare (engineRate);
        runCommand (*unit, CommandIndex::initialise);
    }

    template <typename Value, typename T>
    void set (Value& value, T newValue)
    {
        setCommitted (value, newValue);
    }

    // The update, then the offline waits it asked for, as the engine processor runs them.
    void block()
    {
        runWithTargets (*unit, CommandIndex::update);
        context.awaitedAnswers.awaitAll();
    }

    // Adds the frames into input ports 0 and 1, processes one sample and returns output port `out`.
    Frame sample (Frame in0, Frame in1 = {}, int out = 0)
    {
        feed (0, in0);
        feed (1, in1);
        runWithTargets (*unit, CommandIndex::process);
        return output (out);
    }

    // Holds steady inputs through blocks of 480 samples (100 blocks: about a second at 48 kHz)
    // and returns the last output.
    Frame settleInBlocks (Frame in0, Frame in1 = {}, int blocks = 100)
    {
        Frame out;
        for (int b = 0; b < blocks; ++b)
        {
            block();
            for (int i = 0; i < 480; ++i)
                out = sample (in0, in1);
        }
        return out;
    }

    void feed (int port, Frame in)
    {
        unit->inputLeft[(size_t) port] += in.left;
        unit->inputRight[(size_t) port] += in.right;
    }

    Frame output (int port) const { return { unit->outputLeft[(size_t) port], unit->outputRight[(size_t) port] }; }
    float modulation (int output = 0) const { return unit->modulationOutputs[(size_t) output]; }
    Frame input (int port) const { return { unit->inputLeft[(size_t) port], unit->inputRight[(size_t) port] }; }

    void publish() { runWithTargets (*unit, CommandIndex::publish); }

    static typename Base::Ptr createByTypeId (int typeId)
    {
        if constexpr (std::is_same_v<Base, DataModelModSourceBase>)
            return createModSource (typeId, emptyTree());
        else
            return createDevice (typeId, emptyTree());
    }

    const double engineRate;
    EngineContext context;
    typename Base::Ptr holder;
    Document& document;
    std::unique_ptr<SynthUnitBase> unit;
};

template <typename Device = DataModelDeviceBase>
struct RuntimeDevice : RuntimeUnit<Device, DataModelDeviceBase>
{
    using RuntimeUnit<Device, DataModelDeviceBase>::RuntimeUnit;

    Device& device = this->document;
};

template <typename Source = DataModelModSourceBase>
using RuntimeModSource = RuntimeUnit<Source, DataModelModSourceBase>;
} // namespace tarvex::test
