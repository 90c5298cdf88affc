/*
 * Keeps a smoother's coefficient pointers in step with its speed, its engine context and its
 * smoothing switch. The list keeps the context so that it can bind smoothers added later.
 */
#include "ParameterSmoother.h"

#include "EngineContext.h"

namespace tarvex
{
// Both pointers start at the smoother's own step coefficient of 1, and previousTarget starts at
// the initial value.
ParameterSmoother::ParameterSmoother (int initialSpeed, const float* followed, float initialValue) noexcept
    : speed (initialSpeed),
      speedCoefficient (&stepCoefficient),
      activeCoefficient (&stepCoefficient),
      target (followed),
      value (initialValue),
      previousTarget (initialValue)
{
}

void ParameterSmoother::setSpeed (int newSpeed) noexcept
{
    speed = newSpeed;

    // While unbound only the speed is kept; bind() later reads its coefficient.
    if (context == nullptr)
        return;

    const bool smoothing = isSmoothingEnabled();
    speedCoefficient = context->smoothingCoefficientForSpeed (speed);

    // With smoothing off, activeCoefficient stays at `one`, and the new speed applies once
    // smoothing is turned back on.
    if (smoothing)
        activeCoefficient = speedCoefficient;
}

void ParameterSmoother::setSmoothingEnabled (bool shouldSmooth) noexcept
{
    // The change shows one step late, since each step uses the coefficient read at the step before
    // it.
    activeCoefficient = shouldSmooth ? speedCoefficient : &one;
}

void ParameterSmoother::bind (EngineContext& newContext) noexcept
{
    const bool smoothing = isSmoothingEnabled();
    context = &newContext;
    speedCoefficient = newContext.smoothingCoefficientForSpeed (speed);

    if (smoothing)
        activeCoefficient = speedCoefficient;
}

//==============================================================================
void ParameterSmootherList::add (ParameterSmoother* smoother)
{
    smoothers.push_back (smoother);

    // Without a context the smoother keeps its own coefficient until the list is bound.
    if (context != nullptr)
        smoother->bind (*context);
}

void ParameterSmootherList::bind (EngineContext& newContext) noexcept
{
    context = &newContext;

    for (auto* smoother : smoothers)
        smoother->bind (newContext);
}

void ParameterSmootherList::restartAll() noexcept
{
    for (auto* smoother : smoothers)
        smoother->restart();
}
} // namespace tarvex
