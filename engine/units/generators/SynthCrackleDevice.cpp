/*
 * Generates clicks at random times. Each click adds a scaled impulse-table row into a 64-slot ring
 * per channel. process starts a click once countdown has run down, then emits and clears the
 * current ring slot and advances writeIndex. startClick draws the click's gain, pan and the
 * interval to the next click through the three curves. It carries the sub-sample remainder in
 * fraction, which both picks the next click's table row and is added into the next interval.
 * update must run before process, because it fixes the interval bounds and rateScale.
 */
#include "SynthCrackleDevice.h"

#include "runtime/EngineContext.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
SynthCrackleDevice::SynthCrackleDevice (DataModelCrackleDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      gainShape (*this, device.getShapeAmount (DataModelCrackleDevice::gain)),
      panShape (*this, device.getShapeAmount (DataModelCrackleDevice::pan)),
      intervalShape (*this, device.getShapeAmount (DataModelCrackleDevice::interval)),
      document (device),
      on (device.getOn().committedValue)
{
}

void SynthCrackleDevice::initialise()
{
    // The seed depends on unitIndex, so each unit draws its own sequence and repeats it after
    // every initialise.
    random.setSeed (unitIndex + 31337);
    SynthDeviceBase::initialise();
}

void SynthCrackleDevice::resetState()
{
    // A countdown of 0 starts a click on the very first sample after a reset while the unit is on.
    countdown = 0;
    fraction = 0.0f;
    writeIndex = 0;
    ringLeft.fill (0.0f);
    ringRight.fill (0.0f);
}

void SynthCrackleDevice::update()
{
    const float a = document.getMinimumInterval().committedValue;
    const float b = document.getMaximumInterval().committedValue;
    // Reversed bounds are swapped, and both are kept at 0.0001 s or more.
    minimumInterval = std::max (std::min (a, b), 0.0001f);
    maximumInterval = std::max (std::max (a, b), 0.0001f);
    // The click gain scales in proportion to the engine rate.
    rateScale = (float) (context->engineRate * 2.26757e-5);
}

void SynthCrackleDevice::startClick() noexcept
{
    using D = DataModelCrackleDevice;
    const auto shapeOf = [this] (int distribution) { return (int) document.getShapeType (distribution).committedValue; };

    auto& gainCurve = curves[D::gain];
    auto& panCurve = curves[D::pan];
    auto& intervalCurve = curves[D::interval];
    // The shapes are read at every click, so a shape change takes effect from the next click.
    gainCurve.setShape (shapeOf (D::gain), gainShape.value, false);
    panCurve.setShape (shapeOf (D::pan), panShape.value, false);
    intervalCurve.setShape (shapeOf (D::interval), intervalShape.value, false);

    const float b = gainCurve.apply (random.nextFloat()) * rateScale;
    const float p = panCurve.apply (random.nextFloat());
    // p goes to the left channel and 1 - p to the right. For example, p = 0.25 and b = 0.8 give
    // 0.2 left and 0.6 right.
    const float leftGain = p * b;
    const float rightGain = (1.0f - p) * b;

    // A fraction just below 1 may round up to row 256; the table clamps it to its last row.
    const float* taps = table->getRow ((int) (fraction * (float) CrackleImpulseTable::numRows));
    for (int k = 0; k < CrackleImpulseTable::numTaps; ++k)
    {
        // ringSize is a power of two, so the mask wraps the index. Tap 0 lands in the slot that
        // process reads in this same sample.
        const auto slot = (size_t) ((writeIndex + k) & (ringSize - 1));
        ringLeft[slot] += leftGain * taps[k];
        ringRight[slot] += rightGain * taps[k];
    }

    const float u = intervalCurve.apply (random.nextFloat());
    // For example, with bounds of 0.001 and 0.1 s, u = 0.5, a rate of 48000 and a fraction of 0.3,
    // v = 0.0505 x 48000 + 0.3 = 2424.3. That gives a countdown of 2424 and a new fraction of 0.3.
    float v = (u * (maximumInterval - minimumInterval) + minimumInterval) * context->engineRateFloat + fraction;

    // A curve that strays outside 0..1 must not take the countdown out of the int range.
    v = v >= 0.0f ? std::min (v, 1.0e9f) : 0.0f;
    const float whole = std::floor (v);
    countdown = (int) whole;
    fraction = v - whole;
}

void SynthCrackleDevice::process()
{
    if (countdown < 1 && on)
        startClick();

    // The decrement after a click means a countdown of 2424 reaches 0 exactly 2424 samples after
    // this click, which is when the next click starts.
    countdown = std::max (countdown - 1, 0);

    const auto slot = (size_t) writeIndex;
    outputLeft[0] = ringLeft[slot];
    outputRight[0] = ringRight[slot];
    // Each slot is cleared once it is read, so it is empty before clicks wrap back into it 64
    // samples later.
    ringLeft[slot] = 0.0f;
    ringRight[slot] = 0.0f;
    writeIndex = (writeIndex + 1) & (ringSize - 1);
}
} // namespace tarvex
