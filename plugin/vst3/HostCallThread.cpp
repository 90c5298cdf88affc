#include "HostCallThread.h"

#include "runtime/JoinableThread.h"

#include <condition_variable>
#include <cxxabi.h>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace quorvane
{
namespace
{
    struct Pending
    {
        const void* caller;
        HostCallThread::Call call;
    };

    struct Worker
    {
        std::mutex mutex; // everything below
        std::condition_variable wake;
        std::deque<Pending> queue;
        bool calling = false; // in a call, or letting go of what it held of the host's
        bool ending = false;
        std::thread thread;

        void run()
        {
            juce::Thread::setCurrentThreadName ("VST3 host calls");
            std::unique_lock<std::mutex> lock (mutex);
            for (;;)
            {
                wake.wait (lock, [this] { return ending || ! queue.empty(); });
                if (ending)
                    return;

                auto call = std::move (queue.front().call);
                queue.pop_front();
                calling = true;
                lock.unlock();

                try
                {
                    call();
                }
                catch (const abi::__forced_unwind&)
                {
                    throw; // a cancelled thread must unwind
                }
                catch (...)
                {
                    // Whatever the host throws ends nothing of ours: the next call is made.
                }
                call = nullptr;

                lock.lock();
                calling = false;
            }
        }
    };

    void endWorker (Worker* worker)
    {
        if (worker == nullptr)
            return;

        std::deque<Pending> dropped;
        bool inCall = false;
        {
            const std::lock_guard<std::mutex> lock (worker->mutex);
            worker->ending = true;
            dropped.swap (worker->queue);
            inCall = worker->calling;
        }
        worker->wake.notify_all();
        dropped.clear(); // what they held of the host's goes outside our locks

        if (! worker->thread.joinable())
        {
            delete worker;
            return;
        }

        if (inCall || worker->thread.get_id() == std::this_thread::get_id())
        {
            // The call returns when the host answers, perhaps after the host has unloaded the
            // module: the thread goes on alone, into code that stays, with its state kept.
            tarvex::keepModuleLoaded();
            worker->thread.detach();
            tarvex::keepForGood (worker);
            return;
        }

        worker->thread.join(); // idle: it only wakes and returns
        delete worker;
    }

    // The module's worker, made with the first call posted. Should the module be unloaded or the
    // process end without the module's exit, the worker is ended as at that exit.
    struct ModuleWorker
    {
        ~ModuleWorker() { endWorker (std::exchange (worker, nullptr)); }

        std::mutex mutex; // the pointer, and a worker's thread being started
        Worker* worker = nullptr;
    };

    ModuleWorker& moduleWorker()
    {
        static ModuleWorker instance;
        return instance;
    }
} // namespace

bool HostCallThread::post (const void* caller, Call&& call)
{
    auto& module = moduleWorker();
    const std::lock_guard<std::mutex> moduleLock (module.mutex);

    if (module.worker == nullptr)
    {
        module.worker = new (std::nothrow) Worker;
        if (module.worker == nullptr)
            return false;
    }

    auto& worker = *module.worker;
    {
        const std::lock_guard<std::mutex> lock (worker.mutex);
        if (! worker.thread.joinable())
        {
            try
            {
                worker.thread = std::thread ([&worker] { worker.run(); });
            }
            catch (const std::system_error&)
            {
                return false;
            }
        }
        worker.queue.push_back ({ caller, std::move (call) });
    }
    worker.wake.notify_one();
    return true;
}

std::vector<HostCallThread::Call> HostCallThread::takePending (const void* caller)
{
    std::vector<Call> taken;
    auto& module = moduleWorker();
    const std::lock_guard<std::mutex> moduleLock (module.mutex);
    if (module.worker == nullptr)
        return taken;

    auto& worker = *module.worker;
    const std::lock_guard<std::mutex> lock (worker.mutex);
    std::deque<Pending> kept;
    for (auto& pending : worker.queue)
    {
        if (pending.caller == caller)
            taken.push_back (std::move (pending.call));
        else
            kept.push_back (std::move (pending));
    }
    worker.queue.swap (kept);
    return taken;
}

void HostCallThread::end()
{
    Worker* worker = nullptr;
    {
        auto& module = moduleWorker();
        const std::lock_guard<std::mutex> moduleLock (module.mutex);
        worker = std::exchange (module.worker, nullptr);
    }
    endWorker (worker);
}
} // namespace quorvane
