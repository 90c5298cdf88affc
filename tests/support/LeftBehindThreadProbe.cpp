// A module of its own for the JoinableThreads tests, which load it, leave one of its threads behind
// in a read that has not returned, unload it, and then let the read return: the thread returns into
// this module's code, which must still be there.

#include "runtime/JoinableThread.h"

#include <cerrno>
#include <unistd.h>

namespace
{
class PipeReader final : public tarvex::JoinableThread
{
public:
    PipeReader (int readFrom, int reportTo) : JoinableThread ("Left-behind probe"), input (readFrom), output (reportTo) {}

private:
    void run() override
    {
        char byte = 0;
        while (::read (input, &byte, 1) < 0 && errno == EINTR)
        {
        }

        // Back in this module's code: says so.
        const char done = 'd';
        while (::write (output, &done, 1) < 0 && errno == EINTR)
        {
        }
    }

    const int input, output;
};
} // namespace

// Starts a thread that reads a byte from readFrom, asks it to end and leaves it behind; once the
// byte comes, the thread writes one to reportTo and ends. Returns whether it was left behind.
extern "C" __attribute__ ((visibility ("default"))) bool leaveBehindAReader (int readFrom, int reportTo)
{
    auto* reader = new PipeReader (readFrom, reportTo);
    if (! reader->startThread())
        return false;

    reader->signalThreadShouldExit();
    const bool leftBehind = reader->leaveBehind();
    tarvex::keepForGood (reader); // the thread may still use it
    return leftBehind;
}
