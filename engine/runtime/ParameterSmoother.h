#pragma once

#include <cstdint>
#include <vector>

namespace tarvex
{
class EngineContext;

// A one-pole glide of a unit parameter towards a target, stepped by its unit once per sample (or
// once per block for block-rate values). The step uses the coefficient read at the previous step,
// so a smoother whose coefficient was reset to 1 lands on its target at its next step; a glide
// whose target stands still lands on it exactly once single precision can bring it no closer.
//
// Until the builder binds it to an engine context both coefficient pointers aim at its own step
// coefficient (1), so every step lands on the target. Bound, it reads the context slot of its
// speed; with smoothing off it reads `one` and still lands on every step.
class ParameterSmoother
{
public:
    // target: the float followed by step(); it may be null for a smoother that is only stepped
    // with stepTowards (document values are committed as atomics and are read by value).
    ParameterSmoother (int speed, const float* target, float initialValue = 0.0f) noexcept;

    ParameterSmoother (const ParameterSmoother&) = delete;
    ParameterSmoother& operator= (const ParameterSmoother&) = delete;

    float step() noexcept { return stepTowards (*target); }

    float stepTowards (float targetValue) noexcept
    {
        // A glide towards a target that stood still since the previous step, and that single
        // precision can move no further, lands on its target: otherwise it would stop short by up
        // to half an ulp over the coefficient, and a switch to exactly 0 or 1 would never get
        // there. A moving target is only ever glided towards, so its one-pole lag stays whole. A
        // coefficient of 0 (no rate yet) holds still.
        const float next = value + (targetValue - value) * stepCoefficient;
        const bool settled = next == value && targetValue == previousTarget && stepCoefficient > 0.0f;
        value = settled ? targetValue : next;
        previousTarget = targetValue;
        stepCoefficient = *activeCoefficient;
        return value;
    }

    // Speed 1 (fastest, about 3.9 ms) to 4 (slowest, about 100 ms); 0 or any other about 0.9 ms.
    void setSpeed (int newSpeed) noexcept;

    // Off: every step lands on the target; on: steps glide at the speed's coefficient.
    void setSmoothingEnabled (bool shouldSmooth) noexcept;
    bool isSmoothingEnabled() const noexcept { return activeCoefficient != &one; }

    // Builder side: reads the context's coefficient of this smoother's speed from now on.
    void bind (EngineContext& newContext) noexcept;

    // The next step lands on the target, whatever the value was.
    void restart() noexcept
    {
        stepCoefficient = 1.0f;
        value = 0.0f;
    }

    //==============================================================================
    std::int32_t speed;
    float one = 1.0f;
    float stepCoefficient = 1.0f;
    const float* speedCoefficient;
    const float* activeCoefficient;
    const float* target;
    float value;
    EngineContext* context = nullptr;
    float previousTarget; // the target of the previous step: a glide lands only while it stands still
};

// A unit's smoothers and the engine context they are bound to.
class ParameterSmootherList
{
public:
    // Appends; a smoother added after binding is bound at once.
    void add (ParameterSmoother* smoother);

    void bind (EngineContext& newContext) noexcept;
    void restartAll() noexcept;

    EngineContext* getContext() const noexcept { return context; }
    const std::vector<ParameterSmoother*>& getSmoothers() const noexcept { return smoothers; }

private:
    std::vector<ParameterSmoother*> smoothers;
    EngineContext* context = nullptr;
};
} // namespace tarvex
