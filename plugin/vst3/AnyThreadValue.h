#pragma once

#include <atomic>

namespace quorvane
{
// A value the framework keeps as a plain field (the VST3 edit controller's normalised parameter
// values), read and written atomically where it is: a host reads the values on the thread that
// brings it a restart while its own thread, or the plug-in's, sets them.
struct AnyThreadValue
{
    static double load (const double& value) noexcept
    {
        return std::atomic_ref<double> (const_cast<double&> (value)).load();
    }

    // Stores the new value; whether it differs from the one it replaced.
    static bool exchange (double& value, double newValue) noexcept
    {
        return std::atomic_ref<double> (value).exchange (newValue) != newValue;
    }
};
} // namespace quorvane
