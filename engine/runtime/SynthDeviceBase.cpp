/*
 * Sends a device's runtime port peaks to its document meters once per block. Each port's document
 * peak is raised, never lowered, by the runtime peak, and the runtime peak then restarts at 0. The
 * input and output port counts are read from the document's meter block.
 */
#include "SynthDeviceBase.h"

namespace tarvex
{
namespace
{
    void publishPeaks (std::array<float, SynthUnitBase::numPorts>& runtimePeaks,
                       std::array<std::atomic<float>, DevicePortMeters::maxPorts>& documentPeaks,
                       int numPorts) noexcept
    {
        // Negative counts publish nothing, and counts above the meter block's size stop at its
        // last slot.
        const auto count = static_cast<size_t> (std::clamp (numPorts, 0, DevicePortMeters::maxPorts));

        for (size_t port = 0; port < count; ++port)
        {
            DevicePortMeters::raise (documentPeaks[port], runtimePeaks[port]);
            // Restarted so that the next publish reports only peaks from after this one.
            runtimePeaks[port] = 0.0f;
        }
    }
} // namespace

SynthDeviceBase::SynthDeviceBase (DataModelUnitBase& unit, DevicePortMeters& meters)
    : documentUnit (&unit), portMeters (meters)
{
}

void SynthDeviceBase::publish()
{
    publishPeaks (inputPeaks, portMeters.inputPeaks, portMeters.numInputs);
    publishPeaks (outputPeaks, portMeters.outputPeaks, portMeters.numOutputs);
}
} // namespace tarvex
