#pragma once

#include <memory>

namespace quorvane
{
// The holds an instance of the module has on the framework (its initialisation and the module's
// message thread, which every component and edit controller holds), once their instance has ended
// on a thread of ours: an edit controller whose last restart the host answered only after its
// release ends on the thread that made that restart. The framework counts these holds unguarded and
// shuts down with the last, so they go only where the host's own calls are: at the host's next call
// that makes an instance, releases an edit controller or leaves the module; at once if the host
// has left the module (none of its threads is in it then, and entering it again waits for that);
// at the latest on the thread that exits the process (a host that unloaded the module without
// leaving it never calls again).
class FrameworkHolds
{
public:
    // From a thread of ours: kept until a host's thread drops it.
    static void handOver (std::shared_ptr<void> hold);

    // On a host's thread, while its own call holds the framework: drops those handed over.
    static void dropOnHostThread();

    // The host's ModuleEntry and ModuleExit. Leaving drops those handed over.
    static void moduleEntered();
    static void moduleLeft();

    FrameworkHolds() = delete;
};
} // namespace quorvane
