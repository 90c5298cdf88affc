#include "JoinableThread.h"

#include <cxxabi.h>
#include <system_error>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
 #define TARVEX_LEAK_CHECKED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define TARVEX_LEAK_CHECKED 1
 #endif
#endif

#if TARVEX_LEAK_CHECKED
 #include <sanitizer/lsan_interface.h>
#endif

namespace tarvex
{
namespace
{
    // Signals the end as the thread's body finishes, however it finishes.
    struct EndSignal
    {
        juce::WaitableEvent& ended;
        ~EndSignal() { ended.signal(); }
    };

    // The name as the system keeps it: Linux keeps 15 bytes of a thread's name and refuses a
    // longer one outright, which left every thread of ours with its creator's name.
    juce::String systemThreadName (const juce::String& name)
    {
       #if JUCE_LINUX || JUCE_BSD || JUCE_ANDROID
        constexpr size_t maxBytes = 15;
        auto shown = name;
        while (shown.getNumBytesAsUTF8() > maxBytes)
            shown = shown.dropLastCharacters (1);
        return shown;
       #else
        return name;
       #endif
    }

} // namespace

bool JoinableThread::startThread()
{
    jassert (! thread.joinable());
    exitRequested.store (false, std::memory_order_release);
    ended.reset();

    try
    {
        thread = std::thread ([this] {
            const EndSignal signalsEnd { ended };
            juce::Thread::setCurrentThreadName (systemThreadName (name));
            runUntilStopped();
        });
        return true;
    }
    catch (const std::system_error&)
    {
        ended.signal();
        return false;
    }
}

void JoinableThread::runUntilStopped()
{
    for (;;)
    {
        try
        {
            run();
            return;
        }
        catch (const abi::__forced_unwind&)
        {
            throw; // a cancelled thread must unwind
        }
        catch (...)
        {
        }

        if (threadShouldExit())
            return;
        wait (restartPauseMs);
    }
}

void JoinableThread::signalThreadShouldExit()
{
    exitRequested.store (true, std::memory_order_release);
    wakeUp.signal();
}

void JoinableThread::stopThread()
{
    signalThreadShouldExit();
    waitForThreadToEnd (-1);
}

bool JoinableThread::waitForThreadToEnd (int timeoutMs)
{
    if (! thread.joinable())
        return true;

    jassert (thread.get_id() != std::this_thread::get_id());

    if (! ended.wait (timeoutMs))
        return false;

    // What is left of the thread is its way out of the body: a join waits for no more than that.
    thread.join();
    return true;
}

bool JoinableThread::leaveBehind()
{
    if (waitForThreadToEnd (0))
        return false;

    keepModuleLoaded();
    thread.detach();
    return true;
}

// A host's unload then leaves the module in place, and a thread still in it can always return. In
// a program the code is the executable's own, which stays anyway.
void keepModuleLoaded() noexcept
{
   #if JUCE_WINDOWS
    HMODULE module = nullptr;
    GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                        reinterpret_cast<LPCWSTR> (&keepModuleLoaded), &module);
   #else
    Dl_info info {};
    if (::dladdr (reinterpret_cast<void*> (&keepModuleLoaded), &info) != 0 && info.dli_fname != nullptr)
        ::dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE); // never closed
   #endif
}

void keepForGood ([[maybe_unused]] const void* object) noexcept
{
   #if TARVEX_LEAK_CHECKED
    __lsan_ignore_object (object);
   #endif
}
} // namespace tarvex
