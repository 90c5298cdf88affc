#pragma once

#include "DataModelBase.h"

#include <atomic>

namespace tarvex
{
// Display data that runtime units publish from the audio side (spectra, audio history) for the
// editor. Held by its unit's document class, never added to the document tree. A writer never
// waits: it drops an update it cannot make at once, and writing units do nothing at all while no
// reader has registered.
class DataModelUiFeedbackBase : public DataModelBase
{
public:
    explicit DataModelUiFeedbackBase (const juce::Identifier& tag);

    // Readers register while they show the data; writing units test hasReaders before each write.
    void addReader() noexcept { ++readerCount; }
    void removeReader() noexcept { --readerCount; }
    bool hasReaders() const noexcept { return readerCount.load (std::memory_order_relaxed) > 0; }

    // Set by every completed write; readers clear it when they take the data.
    std::atomic<bool> hasNewData { false };

    // Holds the read side of the data lock while it can be taken at once; writers that find it
    // held skip their update.
    class ScopedTryRead
    {
    public:
        explicit ScopedTryRead (const DataModelUiFeedbackBase& node) noexcept;
        ~ScopedTryRead();

        ScopedTryRead (const ScopedTryRead&) = delete;
        ScopedTryRead& operator= (const ScopedTryRead&) = delete;

        bool isLocked() const noexcept { return locked; }

    private:
        const DataModelUiFeedbackBase& node;
        const bool locked;
    };

protected:
    // The write side, for the audio thread: taken only when free, released without waking anyone
    // (a juce::ReadWriteLock signals a mutex-guarded event on release, which a real-time writer
    // must not do).
    bool tryEnterWrite() const noexcept;
    void exitWrite() const noexcept;

private:
    bool tryEnterRead() const noexcept;
    void exitRead() const noexcept;

    // 0 free, -1 held by a writer, n > 0 held by n readers.
    mutable std::atomic<int> lockState { 0 };
    std::atomic<int> readerCount { 0 };
};
} // namespace tarvex
