#include "FrameworkHolds.h"

#include "runtime/JoinableThread.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace quorvane
{
namespace
{
    struct Handed
    {
        std::mutex mutex; // everything below, and a letting go after the host left the module
        std::vector<std::shared_ptr<void>> holds;
        bool moduleLeft = false;
    };

    // Never destroyed: what it may hold at the process's end is the framework's, which must not be
    // let go of among the static destructors.
    Handed& handed()
    {
        return tarvex::keptForGood<Handed>();
    }

    std::vector<std::shared_ptr<void>> takeAll (Handed& state) // with its mutex
    {
        std::vector<std::shared_ptr<void>> taken;
        taken.swap (state.holds);
        return taken;
    }
} // namespace

void FrameworkHolds::handOver (std::shared_ptr<void> hold)
{
    auto& state = handed();
    const std::lock_guard<std::mutex> lock (state.mutex);

    if (! state.moduleLeft)
    {
        try
        {
            state.holds.push_back (std::move (hold));
            return;
        }
        catch (const std::bad_alloc&)
        {
            // No memory to keep it with: let go of here, as after the host left the module.
        }
    }

    hold.reset(); // under the lock: a host entering the module again waits for this
}

void FrameworkHolds::dropOnHostThread()
{
    auto& state = handed();
    std::vector<std::shared_ptr<void>> taken;
    {
        const std::lock_guard<std::mutex> lock (state.mutex);
        taken = takeAll (state);
    }
}

void FrameworkHolds::moduleEntered()
{
    auto& state = handed();
    const std::lock_guard<std::mutex> lock (state.mutex);
    state.moduleLeft = false;
}

void FrameworkHolds::moduleLeft()
{
    auto& state = handed();
    std::vector<std::shared_ptr<void>> taken;
    {
        const std::lock_guard<std::mutex> lock (state.mutex);
        state.moduleLeft = true;
        taken = takeAll (state);
    }
}
} // namespace quorvane
