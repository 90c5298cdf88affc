#pragma once

#include "SynthCommandReceiver.h"

#include <type_traits>

namespace tarvex
{
class EngineContext;
class SynthUnitBase;
struct VoiceContext;

// The runtime side of a modulation target, embedded by value in its owning unit. During a sample the
// modulation routes add into modulationSum; the target's process turns its base value and that sum
// into the value its unit reads, and clears the sum. Derived targets add `value` first, then their
// own members.
class SynthModTargetBase : public SynthCommandReceiver
{
public:
    // Registers the target in its owner's list at the document target's index, growing the list with
    // null entries as needed; a negative index registers nothing. Builder thread.
    SynthModTargetBase (SynthUnitBase* owner, int index);

    void* getInstanceData() override;

    virtual void update();
    virtual void process(); // the base only clears the sum
    virtual void publish();
    virtual void noteOn();
    virtual void noteOff();
    virtual void updateKey();
    virtual void updateTempo();

    //==============================================================================
    float modulationSum = 0.0f;
    EngineContext* context = nullptr;
    VoiceContext* voiceContext = nullptr;
};

// Points a target's per-sample command straight at Target::process, so that the command lists call
// it without a virtual dispatch. Target must declare its process final: a class derived from it
// could not override what this command calls.
template <typename Target>
void installDirectTargetProcessCommand (Target& target) noexcept
{
    static_assert (std::is_base_of_v<SynthModTargetBase, Target>);

    // Not noexcept: the call into process stays a jump.
    target.commands[CommandIndex::process] = [] (void* instance, const void*)
    {
        static_cast<Target&> (*static_cast<SynthModTargetBase*> (instance)).Target::process();
    };
}
} // namespace tarvex
