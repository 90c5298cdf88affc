// Media files live as long as an engine plays them: an engine that loads a document asks for none
// of its files until it plays it, and once the engines that played a file are gone (and nothing
// else holds it), the sample cache lets it go a while later (SampleDataCache::keepAliveMs, timed
// on OfflineWaitClock). A host that browses documents, or opens songs again and again, keeps no
// file, and no memory, of those it closed. Meant for the sanitizers too.

#include "engine/units/OneDeviceDocument.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "runtime/media/SampleDataCache.h"
#include "support/HungShare.h"
#include "support/OfflineWaitControl.h"
#include "support/SampleFileFixtures.h"
#include "support/UnansweringFile.h"
#include "units/generators/SynthDebugSampleDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <thread>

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

    // The file the engine's Sample device plays (null while it has none), once its graph is built.
    const SampleFileManager::SampleEntry* inPlay (Engine& engine)
    {
        const auto& devices = engine.holder->dataModel->getDevices();
        for (int i = 0; i < devices.getNumElements(); ++i)
            if (auto* device = dynamic_cast<DataModelDebugSampleDevice*> (devices.getElement (i)))
                if (auto* unit = dynamic_cast<const SynthDebugSampleDevice*> (device->getRuntimeInstance (0)))
                    return unit->getSample();
        return nullptr;
    }
} // namespace

// A file edited while the cache keeps it (a user who edits a sample and opens the song again at
// once): an engine that asks for it anew plays it as it is now, as it plays a copy of it, while an
// engine that still plays it keeps what it read; whether the editor saved a new file renamed over
// the old one, or wrote over it in place keeping its size and modification time, whether or not
// another file is meanwhile read from the same disk so slowly that its read has waited a while,
// and whether or not the look at the file itself waits that long (its link on a share slow to give
// its text: a NAS over Wi-Fi, a cloud drive). Offline a render waits for that look; in real time
// what was read plays until the look has found the edit, and the file as it is now after that.
TEST (MediaLifetimeThreads, AFileEditedWhileKeptIsReadAgainWhenAskedForAnew)
{
    const TemporaryFolder folder;
    const auto noise = [] (int seed, int numFrames)
    {
        return makeWav ({ .numChannels = 2,
                          .numFrames = numFrames,
                          .sample = [random = juce::Random (seed)] (int, int) mutable { return random.nextFloat() - 0.5f; } });
    };
    const auto document = [] (const juce::String& path)
    {
        return oneDevice::documentOf (placedDevice (10010, 1, 0, 1, node ("spath", "string", path)) + placedDevice (1100, 2, 0, 1));
    };
    const auto played = [&document] (Engine& engine, const juce::String& path)
    {
        EXPECT_TRUE (engine.load (document (path)));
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
        bool renamedOver, beside, slowLook; // saved as a new file renamed over it, another file read slowly meanwhile, its own look slow
    } cases[] {
        { "renamed", true, false, false },
        { "renamed-beside", true, true, false },
        { "inplace-beside", false, true, false },
        { "renamed-slow-look", true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto edited = folder.write (juce::String (c.name) + "-edited.wav", noise (3, 48000));

        // Named through a link on a share that gives the link's text only once told to, from the
        // new ask on.
        auto path = edited.getFullPathName();
        std::optional<quorvane::test::HungShare> share;
        if (c.slowLook)
        {
            const auto files = folder.folder.getChildFile (juce::String (c.name) + "-share");
            const auto link = juce::String (c.name) + "-link.wav";
            ASSERT_TRUE (files.createDirectory());
            ASSERT_EQ (::symlink (path.toRawUTF8(), files.getChildFile (link).getFullPathName().toRawUTF8()), 0);
            share.emplace (files, juce::StringArray { "--tree", "--holds", "readlink" });
            if (! share->isAvailable())
                GTEST_SKIP() << "FUSE cannot be mounted here: " << share->whyNot();
            path = share->path (link);
        }

        Engine first, second, oldCopy, newCopy, live;
        const auto before = played (first, path);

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

        if (share)
        {
            ASSERT_TRUE (share->hold());
        }
        const auto newBytes = noise (5, c.renamedOver ? 47000 : 48000);
        if (c.renamedOver)
            folder.write (edited.getFileName(), newBytes);
        else
            writeKeepingSizeAndTime (edited, newBytes);

        // Offline, as a host's bounce, on a thread of its own.
        juce::AudioBuffer<float> after;
        std::thread rendering ([&] { after = played (second, path); });
        if (share)
        {
            // The render's ask waits on the share, a hand-over and more. Meanwhile a player asking
            // for the file anew in real time plays what was read.
            EXPECT_TRUE (share->waitUntilHolding());
            clock.advance (SampleDataCache::handOverMs);
            EXPECT_TRUE (live.load (document (path)));
            live.prepare (48000.0, 512, 2, false);
            EXPECT_TRUE (live.renderUntilFadedIn()); // its graph built: its device is looked at, not changed
            EXPECT_TRUE (live.renderUntil ([&live] (const auto&) { return inPlay (live) != nullptr; }));
            EXPECT_EQ (inPlay (live), inPlay (first));
            EXPECT_TRUE (share->answerHeld());
        }
        rendering.join();

        EXPECT_TRUE (same (after, played (newCopy, folder.write (juce::String (c.name) + "-new.wav", newBytes).getFullPathName())));
        EXPECT_FALSE (same (after, before));
        if (share)
        {
            // The look over, the player plays the file as it is now.
            EXPECT_TRUE (live.renderUntil ([&] (const auto&) { return inPlay (live) == inPlay (second); }));
        }

        EXPECT_TRUE (same (before, played (oldCopy, folder.write (juce::String (c.name) + "-old.wav", noise (3, 48000)).getFullPathName())));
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
