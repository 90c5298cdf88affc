#pragma once

#include "SynthCommandReceiver.h"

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
} // namespace tarvex
