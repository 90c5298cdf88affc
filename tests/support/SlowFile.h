#pragma once

#include "OfflineWaitControl.h"

#include "runtime/media/RegularFileInputStream.h"
#include "runtime/media/SampleDataCache.h"

#include <atomic>

namespace quorvane::test
{
// Stands in for a file whose every access takes long but returns (a share over a slow link, a
// local disk on a loaded machine), on the clock of an OfflineWaitClock: while this lives, each
// opening and each read of the file moves that clock on by msPerAccess from inside the access, and
// then notes how long the module-wide sample cache's entry for the file has been without an
// answer, as anything that judges the file sees it at that point. One at a time; the clock must
// outlive it.
class SlowFile
{
public:
    SlowFile (const juce::File& file, OfflineWaitClock& clock, juce::uint32 msPerAccess)
    {
        state().path = file.getFullPathName();
        state().clock = &clock;
        state().msPerAccess = msPerAccess;
        state().accesses = 0;
        state().longestWithoutAnswer = 0;
        tarvex::setFileAccessHookForTests (&access);
    }

    ~SlowFile() { tarvex::setFileAccessHookForTests (nullptr); }

    SlowFile (const SlowFile&) = delete;
    SlowFile& operator= (const SlowFile&) = delete;

    int getAccesses() const noexcept { return state().accesses.load(); }

    // The longest the entry was seen without an answer, at the end of an access.
    juce::uint32 getLongestWithoutAnswer() const noexcept { return state().longestWithoutAnswer.load(); }

private:
    struct State
    {
        juce::String path;
        OfflineWaitClock* clock = nullptr;
        juce::uint32 msPerAccess = 0;
        std::atomic<int> accesses { 0 };
        std::atomic<juce::uint32> longestWithoutAnswer { 0 };
    };

    static State& state()
    {
        static State instance;
        return instance;
    }

    static void access (const juce::File& file, tarvex::FileAccess)
    {
        auto& s = state();
        if (file.getFullPathName() != s.path)
            return;
        ++s.accesses;
        s.clock->advance (s.msPerAccess);

        if (auto* cache = tarvex::SampleFileManager::SampleDataCache::getInstanceWithoutCreating())
            if (const auto entry = cache->find (s.path))
                if (const auto seen = entry->getMsWithoutAnswer(); seen > s.longestWithoutAnswer.load())
                    s.longestWithoutAnswer = seen;
    }
};
} // namespace quorvane::test
