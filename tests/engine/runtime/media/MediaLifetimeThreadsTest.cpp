// Media files live as long as an engine plays them: an engine that loads a document asks for none
// of its files until it plays it, and once the engines that played a file are gone (and nothing
// else holds it), the sample cache lets it go a while later (SampleDataCache::keepAliveMs, timed
// on OfflineWaitClock). A host that browses documents, or opens songs again and again, keeps no
// file, and no memory, of those it closed. Meant for the sanitizers too.

#include "engine/units/OneDeviceDocument.h"

#include "runtime/media/SampleDataCache.h"
#include "support/OfflineWaitControl.h"
#include "support/SampleFileFixtures.h"
#include "support/UnansweringFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include <unistd.h>

namespace tarvex::test
{
namespace
{
    using oneDevice::placedDevice;
    using SampleFileManager::SampleDataCache;

    int numEntries()
    {
        auto* cache = SampleDataCache::getInstanceWithoutCreating();
        return cache != nullptr ? cache->getNumEntries() : 0;
    }

    // The process's resident memory.
    juce::int64 residentBytes()
    {
        const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
        return fields[1].getLargeIntValue() * (juce::int64) ::sysconf (_SC_PAGESIZE);
    }

    // Nine Sample devices on the files, each to the output below it, and the main input through an
    // IR Verb on the tenth.
    juce::MemoryBlock tenFileDocument (const juce::StringArray& files)
    {
        juce::String devices;
        for (int i = 0; i < 9; ++i)
            devices += placedDevice (10010, 2 * (i / 6), i % 6, 1, node ("spath", "string", files[i])) + placedDevice (1100, 2 * (i / 6) + 1, i % 6, 1);
        devices += placedDevice (1000, 4, 0, 1) + placedDevice (8000, 5, 0, 1, node ("sfile", "samplefile", files[9]))
                 + placedDevice (1100, 6, 0, 1);
        return oneDevice::documentOf (devices);
    }
} // namespace

// A file edited while the cache keeps it (a user who edits a sample and opens the song again at
// once): an engine that asks for it anew plays it as it is now, as it plays a copy of it, while an
// engine that still plays it keeps what it read; whether the editor saved a new file renamed over
// the old one, or wrote over it in place keeping its size and modification time, and whether or not
// another file is meanwhile read from the same disk so slowly that its read has waited a while.
TEST (MediaLifetimeThreads, AFileEditedWhileKeptIsReadAgainWhenAskedForAnew)
{
    const TemporaryFolder folder;
    const auto noise = [] (int seed, int numFrames)
    {
        return makeWav ({ .numChannels = 2,
                          .numFrames = numFrames,
                          .sample = [random = juce::Random (seed)] (int, int) mutable { return random.nextFloat() - 0.5f; } });
    };
    const auto played = [] (Engine& engine, const juce::File& file)
    {
        EXPECT_TRUE (engine.load (oneDevice::documentOf (placedDevice (10010, 1, 0, 1, node ("spath", "string", file.getFullPathName()))
                                                         + placedDevice (1100, 2, 0, 1))));
        engine.prepare (48000.0, 512, 2, true);
        return engine.block (512, 0.0f); // silent input: what sounds is the Sample device
    };
    const auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * 512) != 0)
                return false;
        return true;
    };

    const struct
    {
        const char* name;
        bool renamedOver, beside; // saved as a new file renamed over it, another file read slowly meanwhile
    } cases[] {
        { "renamed", true, false },
        { "renamed-beside", true, true },
        { "inplace-beside", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto edited = folder.write (juce::String (c.name) + "-edited.wav", noise (3, 48000));
        Engine first, second, oldCopy, newCopy, slowPlayer;
        const auto before = played (first, edited);

        // Another file of the same disk whose read has waited a hand-over (a slow or busy disk).
        quorvane::test::OfflineWaitClock clock;
        const auto slow = folder.write (juce::String (c.name) + "-slow.wav", noise (7, 4800));
        std::optional<quorvane::test::UnansweringFile> slowRead;
        if (c.beside)
        {
            slowRead.emplace (slow, quorvane::test::UnansweringFile::OnItsDisk {});
            SampleDataCache::getInstance()->getOrCreate (slow.getFullPathName());
            ASSERT_TRUE (slowRead->waitUntilHeld());
            clock.advance (SampleDataCache::handOverMs);
        }

        const auto newBytes = noise (5, c.renamedOver ? 47000 : 48000);
        if (c.renamedOver)
            folder.write (edited.getFileName(), newBytes);
        else
            writeKeepingSizeAndTime (edited, newBytes);
        const auto after = played (second, edited);
        EXPECT_TRUE (same (after, played (newCopy, folder.write (juce::String (c.name) + "-new.wav", newBytes))));
        EXPECT_FALSE (same (after, before));

        EXPECT_TRUE (same (before, played (oldCopy, folder.write (juce::String (c.name) + "-old.wav", noise (3, 48000)))));
        EXPECT_TRUE (same (first.block (512, 0.0f), oldCopy.block (512, 0.0f)));
        if (slowRead)
        {
            EXPECT_EQ (slowRead->getNumHeld(), 1);
        }
    }
}

// A hundred documents of ten files each, under names of their own (links to one file of two
// seconds), loaded through the engine's facade and closed: those only loaded ask for no file; those
// played a few blocks leave their files to the cache, which lets every one go once nothing has
// asked for it in a while. Neither entries nor memory pile up.
TEST (MediaLifetimeThreads, DocumentsLoadedAndClosedManyTimesLeaveNoFileAndNoMemoryBehind)
{
    juce::DeletedAtShutdown::deleteAll(); // fresh caches: only this test's files count
    const TemporaryFolder folder;
    const auto source = folder.write ("source.wav", makeWav ({ .numChannels = 2,
                                                               .numFrames = 96000,
                                                               .sample = [random = juce::Random (3)] (int, int) mutable { return random.nextFloat() - 0.5f; } }));
    quorvane::test::OfflineWaitClock clock;
    constexpr int rounds = 100, warmUp = 10;
    [[maybe_unused]] juce::int64 residentAfterWarmUp = 0;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        juce::StringArray files;
        for (int i = 0; i < 10; ++i)
        {
            const auto link = folder.folder.getChildFile ("r" + juce::String (round) + "-" + juce::String (i) + ".wav");
            ASSERT_TRUE (source.createSymbolicLink (link, true));
            files.add (link.getFullPathName());
        }

        const bool played = round % 2 == 1;
        {
            Engine engine;
            ASSERT_TRUE (engine.load (tenFileDocument (files)));
            if (played)
            {
                engine.prepare (48000.0, 512, 2, true);
                for (int block = 0; block < 3; ++block)
                    engine.block (512, 0.1f);
                EXPECT_GE (numEntries(), 9);
            }
            else
            {
                EXPECT_EQ (numEntries(), 0);
            }
        }

        // Once nothing has asked for them in a while, the files go.
        ASSERT_TRUE (quorvane::test::waitUntil ([&clock]
        {
            clock.advance (SampleDataCache::keepAliveMs);
            return numEntries() == 0;
        }));

        if (round == warmUp)
            residentAfterWarmUp = residentBytes();
    }

    // Had the files of the rounds after the warm-up been kept, that would be 450 of them, 768 kB each.
    // (AddressSanitizer keeps what is freed in its quarantine, resident.)
#if ! defined(__SANITIZE_ADDRESS__)
    EXPECT_LT (residentBytes() - residentAfterWarmUp, (juce::int64) 64 << 20);
#endif
}
} // namespace tarvex::test
