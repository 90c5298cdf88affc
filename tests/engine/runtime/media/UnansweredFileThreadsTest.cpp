// A file on a network share that stops answering (here UnansweringFile: the loader's open or read of
// it does not return until the test lets it): nothing but the loader's worker in it may wait for
// it. The document that names it loads, engines play (and so ask for it) and go, other files load
// and play, and the module-wide caches go at the framework's shutdown, while the worker sits in the
// read; offline, a render waits for the file once, as long as it takes to call it unanswered, or
// until a stop. A file whose reads all return, however long each takes, is never called
// unanswered. The waits and the judgement are timed on OfflineWaitClock. Meant for the sanitizers
// too (scripts/sanitize, scripts/sanitize thread).

#include "engine/units/OneDeviceDocument.h"

#include "catalogue/reverb/DataModelConvolutionDevice.h"
#include "runtime/media/ConvolutionDataCache.h"
#include "support/AudioChecks.h"
#include "support/HungShare.h"
#include "support/OfflineWaitControl.h"
#include "support/SampleFileFixtures.h"
#include "support/SlowFile.h"
#include "support/UnansweringFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::test
{
namespace
{
    using ConvolutionDataManager::ConvolutionDataCache;
    using quorvane::test::UnansweringFile;
    using SampleFileManager::SampleDataCache;
    using SampleFileManager::SampleEntry;
    using SampleFileManager::SampleRequest;
    using oneDevice::placedDevice;

    // The main input through an IR Verb on the file to the output, and a Sample device playing the
    // same file beside it.
    juce::MemoryBlock mediaDocument (const juce::String& file)
    {
        return oneDevice::documentOf (placedDevice (1000, 0, 0, 1) + placedDevice (8000, 1, 0, 1, node ("sfile", "samplefile", file))
                                      + placedDevice (1100, 2, 0, 1) + placedDevice (10010, 1, 1, 1, node ("spath", "string", file))
                                      + placedDevice (1100, 2, 1, 1));
    }

    // A Sample device on the file, at its place on the grid, played to the output below it.
    juce::String samplePlayer (const juce::String& file, int column, int row = 1)
    {
        return placedDevice (10010, row, column, 1, node ("spath", "string", file)) + placedDevice (1100, row + 1, column, 1);
    }

    // Whether the file has loaded in the module-wide cache. A file that answers is waited for so
    // before the test's clock jumps by seconds, which would judge a read under way unanswered.
    bool hasLoaded (const juce::File& file)
    {
        const auto entry = SampleDataCache::getInstance()->find (file.getFullPathName());
        return entry != nullptr && entry->getState() == SampleFileManager::loaded;
    }

    // Whether the engine's IR Verb on the file has its response (likewise).
    bool hasResponse (Engine& engine, const juce::File& file)
    {
        const auto& devices = engine.holder->dataModel->getDevices();
        for (int i = 0; i < devices.getNumElements(); ++i)
            if (auto* verb = dynamic_cast<DataModelConvolutionDevice*> (devices.getElement (i)))
                if (verb->getSampleFile().getValueVar().toString() == file.getFullPathName())
                    return verb->getJob()->getState() == ConvolutionDataManager::ready;
        return false;
    }

    // Plays blocks in real time until the engine has asked for the files, and count of them are held.
    bool playUntilHeld (Engine& engine, const UnansweringFile& share, int count = 1)
    {
        return engine.renderUntil ([&share, count] (const auto&) { return share.getNumHeld() >= count; }, 256);
    }

    // The sample loader's worker threads ("Tarvex Sample File Worker", as the system shows it).
    int numFileWorkers()
    {
        int count = 0;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            count += task.getChildFile ("comm").loadFileAsString().trim() == "Tarvex Sample F" ? 1 : 0;
        return count;
    }

    // The main input through an IR Verb, all wet, on the file, at its column of the grid: silent
    // until the response is ready.
    juce::String wetIrVerb (const juce::String& file, int column)
    {
        return placedDevice (1000, 0, column, 1)
             + placedDevice (8000, 1, column, 1, node ("sfile", "samplefile", file) + oneDevice::targetValue ("drywet", "Dry/Wet", 1.0f))
             + placedDevice (1100, 2, column, 1);
    }

    juce::MemoryBlock noise (int seconds, int seed = 7)
    {
        return makeWav ({ .numChannels = 2,
                          .numFrames = seconds * 48000,
                          .sample = [random = juce::Random (seed)] (int, int) mutable { return random.nextFloat() - 0.5f; } });
    }

    bool heard (const juce::AudioBuffer<float>& out) { return out.getMagnitude (0, out.getNumSamples()) > 0.0f; }

    // Blocks of a constant input played offline on a thread of their own, as a render does.
    struct OfflineRender
    {
        OfflineRender (Engine& e, int numBlocks, float input)
            : thread ([this, &e, numBlocks, input]
                      {
                          e.prepare (48000.0, 512, 2, true);
                          for (int b = 0; b < numBlocks; ++b)
                              blocks.push_back (e.block (512, input));
                          done = true;
                      })
        {
        }

        ~OfflineRender() { join(); }

        void join()
        {
            if (thread.joinable())
                thread.join();
        }

        std::vector<juce::AudioBuffer<float>> blocks;
        std::atomic<bool> done { false };
        std::thread thread;
    };

    // Moves the clock on by SampleDataCache::handOverMs each time the workers that took the queue
    // in hand sit in reads of held files, until count files are held and the queue has gone on
    // past them: how far the clock went.
    juce::uint32 handOverPast (UnansweringFile& share, quorvane::test::OfflineWaitClock& clock, int count)
    {
        juce::uint32 moved = 0;
        for (int taken = 0; taken < count;)
        {
            taken = std::min (count, taken + SampleDataCache::maxWorkersInHand);
            if (! share.waitUntilHeld (taken))
                return ~0u;
            clock.advance (SampleDataCache::handOverMs);
            moved += SampleDataCache::handOverMs;
        }
        return moved;
    }

    // Moves the clock on by SampleEntry::unansweredMs each time the workers that took the queue sit
    // in reads of held files (the reads judged, the loader hands the queue on), until count files
    // are held and judged unanswered.
    bool judgeAll (UnansweringFile& share, quorvane::test::OfflineWaitClock& clock, int count)
    {
        while (share.getNumHeld() < count)
        {
            const int before = share.getNumHeld();
            clock.advance (SampleEntry::unansweredMs);
            if (! quorvane::test::waitUntil ([&share, before] { return share.getNumHeld() > before; }))
                return false;
        }
        clock.advance (SampleEntry::unansweredMs);
        return true;
    }

    // Players of other engines asking the module-wide cache for the files, as their blocks would.
    std::vector<SampleRequest::Ptr> playersOf (const juce::StringArray& names)
    {
        std::vector<SampleRequest::Ptr> players;
        for (const auto& name : names)
        {
            players.emplace_back (new SampleRequest());
            SampleDataCache::getInstance()->addRequest (players.back());
            players.back()->request (name, nullptr);
        }
        return players;
    }

    // An engine of its own (kept by the caller, whose file it holds) plays the local file, asked
    // for while the loader's queue is in hand: whether it is heard once the clock has moved on by a
    // hand-over.
    bool heardAfterAHandOver (Engine& engine, const juce::File& local, quorvane::test::OfflineWaitClock& clock)
    {
        if (! engine.load (oneDevice::documentOf (samplePlayer (local.getFullPathName(), 0))))
            return false;
        engine.prepare (48000.0, 256, 2, false);
        if (! engine.renderUntil ([&] (const auto&) { return SampleDataCache::getInstance()->find (local.getFullPathName()) != nullptr; }, 256))
            return false;
        clock.advance (SampleDataCache::handOverMs);
        return engine.renderUntil (heard, 256);
    }

    // Runs work on a thread of its own and waits for it under the hang guard: false when it has not
    // returned by then (the thread is joined once the file answers, so that the test can end).
    template <typename Work>
    bool returnsWithoutTheFile (UnansweringFile& file, Work&& work)
    {
        std::atomic<bool> done { false };
        std::thread worker ([&] { work(); done = true; });
        const bool returned = quorvane::test::waitUntil ([&] { return done.load(); });
        file.release();
        worker.join();
        return returned;
    }
} // namespace

// Held while examining the header (at the first opening), or in the middle of decoding (after the
// header was read): either way nothing waits for the file but the loader's worker in it. Once that
// has waited a while, the framework's shutdown leaves it behind, with nothing but its own file:
// the cache goes, and with it the audio of every other file.
TEST (UnansweredFileThreads, NothingButTheLoaderWaitsForAFileThatDoesNotAnswer)
{
    const TemporaryFolder folder;

    struct Case
    {
        const char* where;
        int opensAnswered, accessesAnswered, stateWhileHeld;
    };
    const Case cases[] = {
        { "examining", 0, 0, SampleFileManager::created },
        { "decoding", 1, 20, SampleFileManager::queued },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // A file of its own: the caches made at the end of a case know the file of that case.
        const auto file = folder.write (juce::String (c.where) + ".wav", noise (4));
        const auto local = folder.write (juce::String (c.where) + "-local.wav", noise (1, 3));
        quorvane::test::OfflineWaitClock clock;
        UnansweringFile share (file, c.opensAnswered, c.accessesAnswered);
        SampleEntry::Ptr entry, localEntry;

        {
            // The host's thread loads the document, plays in real time and closes the engine while
            // the worker sits in the read.
            Engine engine;
            ASSERT_TRUE (engine.load (mediaDocument (file.getFullPathName())));
            engine.prepare (48000.0, 256, 2, false);
            ASSERT_TRUE (playUntilHeld (engine, share));
            entry = SampleDataCache::getInstance()->find (file.getFullPathName());
            ASSERT_NE (entry, nullptr);
            EXPECT_EQ (entry->getState(), c.stateWhileHeld);

            for (int block = 0; block < 50; ++block)
                EXPECT_TRUE (quorvane::test::allFinite (engine.block (256, 0.1f)));
            quorvane::test::pumpMessages (0);
        }

        // Until its read has waited a while, the shutdown would wait for the worker to finish its
        // chunk; from then on it leaves the worker behind in the read. Meanwhile another file loads.
        EXPECT_EQ (entry->getMsWithoutAnswer(), 0u);
        clock.advance (SampleDataCache::leaveBehindMs);
        EXPECT_GE (entry->getMsWithoutAnswer(), SampleDataCache::leaveBehindMs);
        localEntry = SampleDataCache::getInstance()->getOrCreate (local.getFullPathName());
        EXPECT_TRUE (quorvane::test::waitUntil ([&localEntry] { return localEntry->getState() == SampleFileManager::loaded; }));

        EXPECT_TRUE (returnsWithoutTheFile (share, [&]
        {
            juce::DeletedAtShutdown::deleteAll();
            // What is kept for the worker left behind: its own entry, not the other file's (the
            // worker's hold, and the one a cache made later would join the read through).
            EXPECT_EQ (localEntry->getReferenceCount(), 1);
            EXPECT_EQ (entry->getReferenceCount(), 3);
        }));
        EXPECT_EQ (SampleDataCache::getInstanceWithoutCreating(), nullptr);
        EXPECT_EQ (ConvolutionDataCache::getInstanceWithoutCreating(), nullptr);
        EXPECT_EQ (share.getAccessesFromTestThread(), 0);

        // The worker left behind returns from the read, ends, and lets go of its entry.
        EXPECT_TRUE (quorvane::test::waitUntil ([&entry] { return entry->getMsWithoutAnswer() == 0 && entry->getReferenceCount() == 1; }));

        // Caches made anew serve files as before.
        Engine engine;
        ASSERT_TRUE (engine.load (mediaDocument (file.getFullPathName())));
        engine.prepare (48000.0, 256, 2, true);
        const auto out = engine.block (256, 0.0f); // silent input: what sounds is the Sample device
        EXPECT_GT (out.getMagnitude (0, 256), 0.0f);
    }
}

// Offline a block waits for the file however long it takes, but not past a stop: the host's
// release from another thread, or a render host told to stop.
TEST (UnansweredFileThreads, AnOfflineBlockWaitingForAFileThatDoesNotAnswerEndsOnAStop)
{
    const TemporaryFolder folder;

    for (const bool everyWait : { false, true })
    {
        SCOPED_TRACE (everyWait ? "every wait stopped" : "released");
        const auto file = folder.write (everyWait ? "stopped.wav" : "released.wav", noise (1));
        const quorvane::test::OfflineWaitClock clock; // still: the file is never judged unanswered
        UnansweringFile share (file);
        Engine engine;
        ASSERT_TRUE (engine.load (mediaDocument (file.getFullPathName())));

        juce::AudioBuffer<float> out;
        std::thread audio ([&]
        {
            engine.prepare (48000.0, 256, 2, true);
            out = engine.block (256, 0.1f);
        });

        ASSERT_TRUE (quorvane::test::waitUntilWaiting (1));
        if (everyWait)
            OfflineWait::stopEveryWait();
        else
            tarvexlib::TarvexCore::release (engine.holder);
        EXPECT_TRUE (returnsWithoutTheFile (share, [&audio] { audio.join(); }));

        EXPECT_EQ (tarvexlib::TarvexCore::getOfflineWaitsExpired (engine.holder), 0);
        EXPECT_EQ (tarvexlib::TarvexCore::getOfflineWaitsUnanswered (engine.holder), 0);
        EXPECT_TRUE (quorvane::test::allFinite (out));
        OfflineWait::stopEveryWait (false);
    }
}

// A dead file ahead of others in the loader's queue holds up none of them once its read has waited
// SampleDataCache::handOverMs: the IR Verb on a local file after the one on the dead file, and a
// Sample device on a local file in another engine, load and play in real time while the dead
// file's read waits on; and the dead file still loads should it answer at last.
TEST (UnansweredFileThreads, ADeadFileHoldsUpNoOtherFileOfAnyEngine)
{
    const TemporaryFolder folder;
    // Files of its own: the module-wide cache may still know those of other tests.
    const auto dead = folder.write ("realtime-dead.wav", noise (4));
    const auto response = folder.write ("realtime-response.wav", noise (1, 11));
    const auto other = folder.write ("realtime-other.wav", noise (4, 13));

    quorvane::test::OfflineWaitClock clock;
    UnansweringFile share (dead);

    // The engine asks for its files as it plays, the dead one first.
    Engine first;
    ASSERT_TRUE (first.load (oneDevice::documentOf (wetIrVerb (dead.getFullPathName(), 0) + wetIrVerb (response.getFullPathName(), 1))));
    first.prepare (48000.0, 256, 2, false);
    ASSERT_TRUE (playUntilHeld (first, share));

    Engine second;
    ASSERT_TRUE (second.load (oneDevice::documentOf (samplePlayer (other.getFullPathName(), 0))));
    second.prepare (48000.0, 256, 2, false);

    clock.advance (SampleDataCache::handOverMs);
    EXPECT_TRUE (first.renderUntil (heard, 256));  // the response, through the input
    EXPECT_TRUE (second.renderUntil (heard, 256)); // the other file, alone

    const auto entry = SampleDataCache::getInstance()->find (dead.getFullPathName());
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getState(), SampleFileManager::created);
    EXPECT_FALSE (entry->hasNotAnswered());
    clock.advance (SampleEntry::unansweredMs - SampleDataCache::handOverMs);
    EXPECT_TRUE (entry->hasNotAnswered());

    share.release();
    EXPECT_TRUE (quorvane::test::waitUntil ([&entry] { return entry->getState() == SampleFileManager::loaded; }));
    EXPECT_FALSE (entry->hasNotAnswered());
    EXPECT_EQ (share.getAccessesFromTestThread(), 0);
}

// Offline, a dead file costs a render one wait, from its read's start until the read is judged
// unanswered, shared by every unit that names it: here an IR Verb and three Sample devices, whose
// render goes on to its end once the clock has passed that point once. The IR Verb on a local file
// after them plays as if it were alone, from the first block.
TEST (UnansweredFileThreads, OfflineADeadFileCostsOneWaitForTheWholeRender)
{
    const TemporaryFolder folder;
    const auto dead = folder.write ("offline-dead.wav", noise (1));
    const auto response = folder.write ("offline-response.wav", noise (1, 11));
    const auto deadPath = dead.getFullPathName();
    constexpr int numBlocks = 40;

    juce::AudioBuffer<float> alone;
    {
        Engine engine;
        ASSERT_TRUE (engine.load (oneDevice::documentOf (wetIrVerb (response.getFullPathName(), 4))));
        OfflineRender render (engine, numBlocks, 0.1f);
        ASSERT_TRUE (quorvane::test::waitUntil ([&render] { return render.done.load(); }));
        render.join();
        EXPECT_TRUE (heard (render.blocks.front()));
        alone = render.blocks.back();
    }

    quorvane::test::OfflineWaitClock clock;
    UnansweringFile share (dead);
    Engine engine;
    ASSERT_TRUE (engine.load (oneDevice::documentOf (wetIrVerb (deadPath, 0) + samplePlayer (deadPath, 1) + samplePlayer (deadPath, 2)
                                                     + samplePlayer (deadPath, 3) + wetIrVerb (response.getFullPathName(), 4))));
    bool ended = false;
    {
        OfflineRender render (engine, numBlocks, 0.1f);
        ASSERT_TRUE (quorvane::test::waitUntilWaiting (1));
        ASSERT_TRUE (share.waitUntilHeld());
        ASSERT_TRUE (quorvane::test::waitUntil ([&] { return hasResponse (engine, response); }));

        // Once, and never again: the file is judged unanswered as its read has waited that long.
        clock.advance (SampleEntry::unansweredMs);
        ended = quorvane::test::waitUntil ([&render] { return render.done.load(); });
        share.release(); // lets the render end should it still wait
        render.join();

        ASSERT_EQ (render.blocks.size(), (size_t) numBlocks);
        EXPECT_TRUE (heard (render.blocks.front()));
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (render.blocks.back().getReadPointer (ch), alone.getReadPointer (ch), sizeof (float) * 512), 0);
    }

    EXPECT_TRUE (ended);
    EXPECT_GE (tarvexlib::TarvexCore::getOfflineWaitsUnanswered (engine.holder), 1);
    EXPECT_EQ (tarvexlib::TarvexCore::getOfflineWaitsExpired (engine.holder), 0);
    EXPECT_EQ (share.getAccessesFromTestThread(), 0);
}

// A file each of whose accesses lasts all but the time that makes it unanswered (a slow share, or a
// local disk on a loaded machine) is never taken for one that does not answer, however many
// accesses its loading takes: what counts is the access under way, not the time since the file
// last made progress. Offline it renders bit for bit as a quiet copy of it does.
TEST (UnansweredFileThreads, AFileWhoseReadsReturnIsNeverTakenForOneThatDoesNotAnswer)
{
    const TemporaryFolder folder;
    const auto bytes = noise (1, 17);
    const auto quiet = folder.write ("slowreads-quiet.wav", bytes);
    const auto slow = folder.write ("slowreads-slow.wav", bytes);
    constexpr int numBlocks = 20;

    const auto render = [numBlocks] (const juce::File& file)
    {
        Engine engine;
        EXPECT_TRUE (engine.load (oneDevice::documentOf (samplePlayer (file.getFullPathName(), 0) + wetIrVerb (file.getFullPathName(), 1))));
        engine.prepare (48000.0, 512, 2, true);
        juce::AudioBuffer<float> out (2, numBlocks * 512);
        for (int b = 0; b < numBlocks; ++b)
        {
            const auto block = engine.block (512, 0.1f);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, b * 512, block, ch, 0, 512);
        }
        EXPECT_EQ (tarvexlib::TarvexCore::getOfflineWaitsUnanswered (engine.holder), 0);
        EXPECT_EQ (tarvexlib::TarvexCore::getOfflineWaitsExpired (engine.holder), 0);
        return out;
    };

    const auto expected = render (quiet);

    quorvane::test::OfflineWaitClock clock;
    const quorvane::test::SlowFile share (slow, clock, SampleEntry::unansweredMs - 1);
    const auto out = render (slow);
    EXPECT_GT (share.getAccesses(), 2);
    EXPECT_EQ (share.getLongestWithoutAnswer(), SampleEntry::unansweredMs - 1);

    const auto entry = SampleDataCache::getInstance()->find (slow.getFullPathName());
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getState(), SampleFileManager::loaded);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (out.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) out.getNumSamples()), 0);
}
// Many files whose reads have not returned ahead of a local one in the loader's queue, as on a
// share that has gone or one so slow that each read takes seconds (here asked for by players of
// other engines): one pass hands the queue to SampleDataCache::maxWorkersInHand workers at once;
// once their reads have lasted SampleDataCache::handOverMs, the local file is read next, however
// many come before it, long before any of them is judged unanswered, whether the share's files lie
// in one folder, each in a folder of its own, or are reached through links each in a folder of
// its own outside the share: what tells them apart is the share they lie on. Judged so, they cost
// the loader nothing while nothing changes: it waits for a change, with no pass due. Answering at
// last, they load, and the workers they held end but one.
TEST (UnansweredFileThreads, FilesWhoseReadsHaveNotReturnedHoldUpNoOtherFileHoweverMany)
{
    enum class Layout
    {
        oneFolder,
        foldersOfTheirOwn,
        linksInFoldersOfTheirOwn
    };
    const struct
    {
        int count;
        Layout layout;
        const char* what;
    } cases[] {
        { 16, Layout::oneFolder, "one folder" },
        { 300, Layout::oneFolder, "one folder" },
        { 300, Layout::foldersOfTheirOwn, "folders of their own" },
        { 300, Layout::linksInFoldersOfTheirOwn, "links in folders of their own" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + " files in " + c.what);
        juce::DeletedAtShutdown::deleteAll(); // fresh caches: nothing else of the process counts down
        const TemporaryFolder folder;
        const auto share = folder.folder.getChildFile ("share");
        ASSERT_TRUE (share.createDirectory());
        const auto bytes = noise (1);
        juce::Array<juce::File> held;  // on the share
        juce::StringArray asked;      // the names the players ask for
        for (int i = 0; i < c.count; ++i)
        {
            const auto name = "howevermany" + juce::String (c.count) + "-" + juce::String (i) + ".wav";
            const auto own = "f" + juce::String (i) + "/";
            const auto onShare = "share/" + (c.layout == Layout::foldersOfTheirOwn ? own : juce::String()) + name;
            ASSERT_TRUE (folder.folder.getChildFile (onShare).getParentDirectory().createDirectory());
            held.add (folder.write (onShare, juce::MemoryBlock (bytes.getData(), 4096)));
            if (c.layout == Layout::linksInFoldersOfTheirOwn)
            {
                const auto link = folder.folder.getChildFile ("song/" + own + name);
                ASSERT_TRUE (link.getParentDirectory().createDirectory());
                ASSERT_TRUE (held.getLast().createSymbolicLink (link, false));
                asked.add (link.getFullPathName());
            }
            else
            {
                asked.add (held.getLast().getFullPathName());
            }
        }
        // Names of their own: the module-wide cache keeps the files of each round.
        const auto local = folder.write ("howevermany-local" + juce::String (c.count) + juce::String ((int) c.layout) + ".wav", noise (1, 11));

        quorvane::test::OfflineWaitClock clock;
        UnansweringFile files (held, share);
        auto* cache = SampleDataCache::getInstance();

        // One pass takes the queue in hand as far as it may.
        cache->holdLoaderForTests (true);
        const auto players = playersOf (asked);
        cache->runLoaderPass();
        const auto inWork = std::count_if (asked.begin(), asked.end(), [cache] (const auto& name) { return cache->find (name)->isInWork(); });
        EXPECT_EQ (inWork, SampleDataCache::maxWorkersInHand);
        cache->holdLoaderForTests (false);
        ASSERT_TRUE (files.waitUntilHeld (SampleDataCache::maxWorkersInHand));

        // The local file is asked for while the queue is in hand: it is read once that has been
        // for a hand-over.
        Engine engine;
        EXPECT_TRUE (heardAfterAHandOver (engine, local, clock));

        // Every file in a read, judged unanswered; then nothing changes.
        EXPECT_TRUE (judgeAll (files, clock, c.count));
        EXPECT_TRUE (quorvane::test::waitUntil ([cache] { return cache->isLoaderIdle(); }));

        files.release();
        EXPECT_TRUE (quorvane::test::waitUntil ([&players]
                                                { return std::all_of (players.begin(), players.end(), [] (const auto& p)
                                                                      { return p->getStatus() == SampleRequest::offered; }); }));
        EXPECT_TRUE (quorvane::test::waitUntil ([] { return numFileWorkers() <= 1; }));
        EXPECT_EQ (files.getAccessesFromTestThread(), 0);
        for (const auto& player : players)
            player->removeRequested = true;
    }
}

// A folder of files that answer only after seconds (a share that crawls) takes no more than
// SampleDataCache::maxWorkers - maxWorkersInHand workers however many files it has, so that the
// threads of the process stay within bounds and a file elsewhere still finds one at once; workers
// whose reads have been judged unanswered no longer count, and the folder's further files are read.
TEST (UnansweredFileThreads, AStuckFolderTakesAllButAFewOfTheWorkersUntilItsReadsAreJudged)
{
    juce::DeletedAtShutdown::deleteAll();
    const TemporaryFolder folder;
    ASSERT_TRUE (folder.folder.getChildFile ("share").createDirectory());
    const auto bytes = noise (1);
    constexpr int stuckAtMost = SampleDataCache::maxWorkers - SampleDataCache::maxWorkersInHand;
    juce::Array<juce::File> held;
    for (int i = 0; i < stuckAtMost + 2 * SampleDataCache::maxWorkersInHand; ++i)
        held.add (folder.write ("share/crawl" + juce::String (i) + ".wav", juce::MemoryBlock (bytes.getData(), 4096)));
    const auto local = folder.write ("stuck-local.wav", noise (1, 11));

    quorvane::test::OfflineWaitClock clock;
    UnansweringFile files (held);
    juce::StringArray names;
    for (const auto& file : held)
        names.add (file.getFullPathName());
    const auto players = playersOf (names);
    SampleDataCache::wakeLoader();

    // Each hand-over puts the next workers on the folder, up to its share.
    EXPECT_LT (handOverPast (files, clock, stuckAtMost), SampleEntry::unansweredMs);
    Engine engine;
    ASSERT_TRUE (engine.load (oneDevice::documentOf (samplePlayer (local.getFullPathName(), 0))));
    engine.prepare (48000.0, 256, 2, false);
    EXPECT_TRUE (engine.renderUntil (heard, 256));
    EXPECT_EQ (files.getNumHeld(), stuckAtMost);

    // Judged unanswered, they leave the folder's further files room.
    clock.advance (SampleEntry::unansweredMs);
    EXPECT_TRUE (files.waitUntilHeld (stuckAtMost + SampleDataCache::maxWorkersInHand));

    files.release();
    EXPECT_TRUE (quorvane::test::waitUntil ([&players]
                                            { return std::all_of (players.begin(), players.end(), [] (const auto& p)
                                                                  { return p->getStatus() == SampleRequest::offered; }); }));
    for (const auto& player : players)
        player->removeRequested = true;
}

// Offline, files that do not answer cost a render one wait between them, however many Sample
// devices name them, each its own file: every device of a block asks for its file before any
// waits (before the block's first frame), so their reads start together, and once the clock has
// passed the point that judges those reads unanswered, the render plays to its end. A file that answers within that time plays, and so does
// a local one, bit for bit as they do alone.
TEST (UnansweredFileThreads, OfflineFilesThatDoNotAnswerCostOneWaitBetweenThem)
{
    const TemporaryFolder folder;
    constexpr int numDead = 9, numBlocks = 40;
    juce::Array<juce::File> held;
    juce::String deadPlayers;
    for (int i = 0; i < numDead; ++i)
    {
        held.add (folder.write ("dead" + juce::String (i) + ".wav", noise (1, 200 + i)));
        deadPlayers += samplePlayer (held.getLast().getFullPathName(), i % 6, 1 + 2 * (i / 6));
    }
    const auto late = folder.write ("late.wav", noise (1, 31));
    const auto local = folder.write ("local.wav", noise (1, 37));
    held.add (late);
    const auto answering = [] (const juce::String& late, const juce::String& local)
    {
        return samplePlayer (late, 3, 3) + samplePlayer (local, 4, 3);
    };

    // Alone, from copies: the module-wide cache keeps what it has loaded.
    std::vector<juce::AudioBuffer<float>> alone;
    {
        Engine engine;
        ASSERT_TRUE (engine.load (oneDevice::documentOf (answering (folder.write ("late-alone.wav", noise (1, 31)).getFullPathName(),
                                                                    folder.write ("local-alone.wav", noise (1, 37)).getFullPathName()))));
        OfflineRender render (engine, numBlocks, 0.0f);
        ASSERT_TRUE (quorvane::test::waitUntil ([&render] { return render.done.load(); }));
        render.join();
        alone = render.blocks;
        EXPECT_TRUE (heard (alone.front()));
    }

    quorvane::test::OfflineWaitClock clock;
    UnansweringFile share (held);
    Engine engine;
    ASSERT_TRUE (engine.load (oneDevice::documentOf (deadPlayers + answering (late.getFullPathName(), local.getFullPathName()))));
    bool ended = false;
    {
        // Nothing fatal before the files are let go: the render's thread would wait for them.
        OfflineRender render (engine, numBlocks, 0.0f);
        const auto started = quorvane::test::waitUntilWaiting (1) ? handOverPast (share, clock, held.size()) : ~0u;
        EXPECT_LT (started, 1000u);
        EXPECT_TRUE (quorvane::test::waitUntil ([&local] { return hasLoaded (local); }));

        // The late file answers within the limit; then the clock passes it for every read, once.
        clock.advance (SampleFileManager::SampleEntry::unansweredMs - 1000);
        share.release (late);
        EXPECT_TRUE (quorvane::test::waitUntil ([&late] { return hasLoaded (late); }));
        clock.advance (1000);
        ended = quorvane::test::waitUntil ([&render] { return render.done.load(); });
        share.release(); // lets the render end should it still wait
        render.join();

        ASSERT_EQ (render.blocks.size(), alone.size());
        for (size_t b = 0; b < alone.size(); ++b)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (std::memcmp (render.blocks[b].getReadPointer (ch), alone[b].getReadPointer (ch), sizeof (float) * 512), 0) << b;
    }

    EXPECT_TRUE (ended);
    EXPECT_GE (tarvexlib::TarvexCore::getOfflineWaitsUnanswered (engine.holder), 1);
    EXPECT_EQ (tarvexlib::TarvexCore::getOfflineWaitsExpired (engine.holder), 0);
    EXPECT_EQ (share.getAccessesFromTestThread(), 0);
}

// The voices of a document that do not sound wait for its files as those that sound do, and a file
// that does not answer costs them one wait between them: a polyphonic document played without a
// note, whose IR Verb and Sample device (in each of four voices) name a file that does not answer,
// renders to its end once the clock has judged the file's read unanswered.
TEST (UnansweredFileThreads, VoicesThatDoNotSoundWaitOnceForAFileThatDoesNotAnswer)
{
    const TemporaryFolder folder;
    const auto dead = folder.write ("silent-voices-dead.wav", noise (1, 41));
    const auto path = dead.getFullPathName();

    quorvane::test::OfflineWaitClock clock;
    UnansweringFile share (dead);
    Engine engine;
    ASSERT_TRUE (engine.load (oneDevice::documentOf (placedDevice (1000, 0, 0, 1) + placedDevice (8000, 1, 0, 1, node ("sfile", "samplefile", path))
                                                         + placedDevice (1100, 2, 0, 1) + samplePlayer (path, 1),
                                                     0, {}, oneDevice::polyphonic)));
    OfflineRender render (engine, 20, 0.0f);
    EXPECT_TRUE (quorvane::test::waitUntil ([&] { return render.done.load() || (share.getNumHeld() > 0 && OfflineWait::getNumWaiting() > 0); }));
    EXPECT_FALSE (render.done.load()) << "the render did not wait";

    clock.advance (SampleEntry::unansweredMs);
    EXPECT_TRUE (quorvane::test::waitUntil ([&render] { return render.done.load(); }));
    share.release(); // lets the render end should it still wait
    render.join();

    EXPECT_GE (tarvexlib::TarvexCore::getOfflineWaitsUnanswered (engine.holder), 1);
    EXPECT_EQ (tarvexlib::TarvexCore::getOfflineWaitsExpired (engine.holder), 0);
    EXPECT_EQ (share.getAccessesFromTestThread(), 0);
}

// Closing the last engine takes the module-wide caches down (the framework's shutdown), leaving the
// worker in a read that has not returned behind; an engine made afterwards (a song opened again)
// that asks for the same file joins that read, in the same entry, instead of putting another
// thread on it, however often that happens; and the file loads should it answer at last.
TEST (UnansweredFileThreads, ACacheMadeAgainJoinsTheReadLeftBehind)
{
    const TemporaryFolder folder;
    const auto dead = folder.write ("again-dead.wav", noise (1));
    const auto local = folder.write ("again-local.wav", noise (1, 11));
    const auto document = oneDevice::documentOf (wetIrVerb (dead.getFullPathName(), 0) + wetIrVerb (local.getFullPathName(), 1));

    quorvane::test::OfflineWaitClock clock;
    UnansweringFile share (dead);
    SampleEntry::Ptr stuck;

    for (int opening = 0; opening < 3; ++opening)
    {
        SCOPED_TRACE (opening);
        {
            Engine engine;
            ASSERT_TRUE (engine.load (document));
            engine.prepare (48000.0, 256, 2, false);
            ASSERT_TRUE (engine.renderUntil ([&dead] (const auto&) { return SampleDataCache::getInstance()->find (dead.getFullPathName()) != nullptr; }, 256));
            ASSERT_TRUE (share.waitUntilHeld());
            const auto entry = SampleDataCache::getInstance()->find (dead.getFullPathName());
            ASSERT_NE (entry, nullptr);
            if (opening == 0)
                stuck = entry;
            EXPECT_EQ (entry, stuck);

            // The local file behind it loads: the loader has gone past the dead one.
            clock.advance (SampleDataCache::handOverMs);
            EXPECT_TRUE (engine.renderUntil (heard, 256));
            EXPECT_EQ (share.getNumHeld(), 1);
        }

        clock.advance (SampleDataCache::leaveBehindMs);
        juce::DeletedAtShutdown::deleteAll();
        EXPECT_EQ (SampleDataCache::getInstanceWithoutCreating(), nullptr);
    }

    EXPECT_EQ (share.getNumHeld(), 1);
    share.release();
    EXPECT_TRUE (quorvane::test::waitUntil ([&stuck] { return stuck->getReferenceCount() == 1; }));

    Engine engine;
    ASSERT_TRUE (engine.load (document));
    engine.prepare (48000.0, 256, 2, false);
    EXPECT_TRUE (engine.renderUntil ([&dead] (const auto&)
    {
        const auto entry = SampleDataCache::getInstance()->find (dead.getFullPathName());
        return entry != nullptr && entry->getState() == SampleFileManager::loaded;
    }, 256));
    EXPECT_EQ (share.getAccessesFromTestThread(), 0);
}
} // namespace tarvex::test

namespace tarvex::test
{
// A file asked for anew is looked at again first, in case it changed on disk. On a share that has
// stopped answering that look waits; meanwhile what was read answers, as it did before the share
// went: in real time once the look has waited a hand-over (a Sample device and an IR Verb on it
// play), offline once the look is judged unanswered, which costs a render one wait, and later
// renders none. One worker waits on
// the share for it, however often it is asked for anew meanwhile, and a cache made after the
// framework's shutdown left that worker behind joins its look, what was read playing at once
// there too; should the share answer at last, the look finds the file unchanged and what was read
// stands.
TEST (UnansweredFileThreads, AFileAskedForAnewOnAShareThatStoppedAnsweringPlaysWhatWasRead)
{
    const TemporaryFolder folder;
    const auto file = folder.write ("anew-stalled.wav", noise (1, 17));
    const auto path = file.getFullPathName();
    const auto player = oneDevice::documentOf (samplePlayer (path, 0));

    const auto read = [&]
    {
        Engine first;
        EXPECT_TRUE (first.load (player));
        first.prepare (48000.0, 256, 2, false);
        EXPECT_TRUE (first.renderUntil (heard, 256));
        return SampleDataCache::getInstance()->find (path);
    }();
    ASSERT_NE (read, nullptr);

    quorvane::test::OfflineWaitClock clock;
    UnansweringFile share (file);

    // Offline, a render asks first: its block waits for the look.
    {
        Engine offline;
        ASSERT_TRUE (offline.load (player));
        OfflineRender render (offline, 2, 0.0f);
        EXPECT_TRUE (share.waitUntilHeld());

        // Meanwhile, in real time, once the look has waited a hand-over.
        clock.advance (SampleDataCache::handOverMs);
        Engine anew;
        EXPECT_TRUE (anew.load (player));
        anew.prepare (48000.0, 256, 2, false);
        EXPECT_TRUE (anew.renderUntil (heard, 256));

        Engine verb;
        EXPECT_TRUE (verb.load (oneDevice::documentOf (wetIrVerb (path, 0))));
        verb.prepare (48000.0, 256, 2, false);
        EXPECT_TRUE (verb.renderUntil (heard, 256));

        EXPECT_FALSE (render.done.load());
        clock.advance (SampleEntry::unansweredMs);
        EXPECT_TRUE (quorvane::test::waitUntil ([&render] { return render.done.load(); }));
        if (! render.done.load())
            share.release(); // lets the render end should it still wait
        render.join();
        ASSERT_EQ (render.blocks.size(), 2u);
        EXPECT_TRUE (heard (render.blocks.front()));
    }

    // Asked for anew offline once the look has been judged: answered at once.
    {
        Engine later;
        ASSERT_TRUE (later.load (player));
        OfflineRender render (later, 2, 0.0f);
        EXPECT_TRUE (quorvane::test::waitUntil ([&render] { return render.done.load(); }));
        EXPECT_EQ (share.getNumHeld(), 1);
        if (! render.done.load())
            share.release();
        render.join();
        ASSERT_EQ (render.blocks.size(), 2u);
        EXPECT_TRUE (heard (render.blocks.front()));
    }

    clock.advance (SampleDataCache::leaveBehindMs);
    juce::DeletedAtShutdown::deleteAll();
    {
        Engine reopened;
        ASSERT_TRUE (reopened.load (player));
        reopened.prepare (48000.0, 256, 2, false);
        EXPECT_TRUE (reopened.renderUntil (heard, 256));
        EXPECT_EQ (share.getNumHeld(), 1);
    }

    share.release();
    EXPECT_TRUE (quorvane::test::waitUntil ([&] { return SampleDataCache::getInstance()->find (path) == read; }));
    EXPECT_EQ (share.getAccessesFromTestThread(), 0);
}
} // namespace tarvex::test

namespace tarvex::test
{
namespace
{
    using quorvane::test::HungShare;

    // Files of a share served by quorvane_hung_fs as a tree (folders, and links as links): a file
    // of noise, and the links to it given (the link's path in the share, and its text).
    using Links = std::vector<std::pair<juce::String, juce::String>>;

    struct LinkedShareFiles
    {
        explicit LinkedShareFiles (const Links& links)
        {
            EXPECT_TRUE (files.createDirectory());
            const auto bytes = noise (1, 23);
            EXPECT_TRUE (files.getChildFile ("real.wav").replaceWithData (bytes.getData(), bytes.getSize()));
            for (const auto& [path, text] : links)
            {
                const auto link = files.getChildFile (path);
                EXPECT_TRUE (link.getParentDirectory().createDirectory());
                EXPECT_EQ (::symlink (text.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
            }
        }

        ~LinkedShareFiles() { files.deleteRecursively(); }

        const juce::File files = uniqueTestFolder ("linked-share");
    };

    // Looks up each name of the share the way to the file goes, while the server answers.
    bool lookUp (const HungShare& share, const juce::StringArray& paths)
    {
        struct stat status {};
        return std::all_of (paths.begin(), paths.end(), [&] (const auto& path) { return ::stat (share.path (path).toRawUTF8(), &status) == 0; });
    }

    // Waits (under the hang guard) until count threads of the process wait on the server of a
    // share that has gone.
    bool waitUntilWaitingOnTheShare (int count)
    {
        return quorvane::test::waitUntil ([count] { return HungShare::threadsWaiting() >= count; });
    }
} // namespace

// A share that stopped answering after the names on the way to its files were looked up (a song
// reopened soon after the NAS or the network dropped): links on it, whose names the kernel still
// finds, lead on through texts only the server has. Behind 8 and behind 300 files reached through
// such links, in one folder of the share or each in a folder of its own, a local file asked for
// in another engine is heard once the loader's workers have waited a hand-over in them; those
// files are then judged unanswered as any read that does not return is.
TEST (UnansweredFileThreads, FilesThroughLinksOnAShareThatStoppedAnsweringHoldUpNoOtherFile)
{
    const struct
    {
        int count;
        bool spread;
    } cases[] { { 8, false }, { 8, true }, { 300, false }, { 300, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + (c.spread ? " links each in a folder of its own" : " links in one folder"));
        juce::DeletedAtShutdown::deleteAll(); // fresh caches: nothing else of the process is in work
        Links links;
        juce::StringArray linkPaths;
        for (int i = 0; i < c.count; ++i)
        {
            // Names of their own: a share mounted later may be mounted where this one was.
            const auto name = "link" + juce::String (c.count) + "-" + juce::String (i) + ".wav";
            links.emplace_back (c.spread ? "f" + juce::String (i) + "/" + name : name, c.spread ? "../real.wav" : "real.wav");
            linkPaths.add (links.back().first);
        }
        const LinkedShareFiles files (links);
        HungShare share (files.files, { "--tree" });
        if (! share.isAvailable())
            GTEST_SKIP() << "FUSE cannot be mounted here: " << share.whyNot();
        if (! HungShare::kernelShowsWaits())
            GTEST_SKIP() << "the kernel does not show what threads wait for";
        ASSERT_TRUE (lookUp (share, linkPaths));
        ASSERT_TRUE (share.goNow());

        const TemporaryFolder folder;
        const auto local = folder.write ("behind-links-local" + juce::String (c.count) + (c.spread ? "s" : "") + ".wav", noise (1, 11));
        quorvane::test::OfflineWaitClock clock;
        auto* cache = SampleDataCache::getInstance();
        juce::StringArray names;
        for (const auto& path : linkPaths)
            names.add (share.path (path));
        const auto players = playersOf (names);
        SampleDataCache::wakeLoader();
        ASSERT_TRUE (waitUntilWaitingOnTheShare (SampleDataCache::maxWorkersInHand));
        Engine engine;
        EXPECT_TRUE (heardAfterAHandOver (engine, local, clock));

        clock.advance (SampleEntry::unansweredMs);
        const auto judged = std::count_if (linkPaths.begin(), linkPaths.end(), [&] (const auto& path)
        {
            const auto entry = cache->find (share.path (path));
            return entry != nullptr && entry->hasNotAnswered();
        });
        EXPECT_GE (judged, SampleDataCache::maxWorkersInHand);

        for (const auto& player : players)
            player->removeRequested = true;
    }
}

// Whatever call on a file's way waits on a share that stopped answering (the look-up of a name, a
// link's text, the opening, a status the kernel asks the server for, or a read), the file is
// judged unanswered as a read that does not return is, the media line can say which, and no other
// file waits for it. The file lies behind a folder and a link on the share. A share that would
// wait only when asked what file system it is never makes a file wait: nothing asks it.
TEST (UnansweredFileThreads, AWaitAtAnyStepOfAFilesWayIsJudgedAsAReadIs)
{
    using Step = FileAccessWatch::Step;
    const struct
    {
        const char* goesAt; // null: once the names were looked up
        std::optional<Step> waitsIn;
    } cases[] {
        { "lookup", Step::find }, { "readlink", Step::find }, { "open", Step::find }, { "getattr", Step::find },
        { "read", Step::read },   { nullptr, Step::find },    { "statfs", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.goesAt != nullptr ? c.goesAt : "gone after the names were looked up");
        // Names of its own: a share mounted later may be mounted where this one was, and the cache
        // keeps what became of this one's file.
        const juce::String name = juce::String ("sub/") + (c.goesAt != nullptr ? c.goesAt : "gone") + ".wav";
        const LinkedShareFiles files (Links { { name, "../real.wav" } });
        HungShare share (files.files, c.goesAt != nullptr ? juce::StringArray { "--tree", "--goes-at", c.goesAt } : juce::StringArray { "--tree" });
        if (! share.isAvailable())
            GTEST_SKIP() << "FUSE cannot be mounted here: " << share.whyNot();
        if (! HungShare::kernelShowsWaits())
            GTEST_SKIP() << "the kernel does not show what threads wait for";
        if (c.goesAt == nullptr)
        {
            ASSERT_TRUE (lookUp (share, { name }));
            ASSERT_TRUE (share.goNow());
        }

        quorvane::test::OfflineWaitClock clock;
        const TemporaryFolder folder;
        const auto entry = SampleDataCache::getInstance()->getOrCreate (share.path (name));
        if (! c.waitsIn)
        {
            EXPECT_TRUE (quorvane::test::waitUntil ([&entry] { return entry->getState() == SampleFileManager::loaded; }));
            continue;
        }

        // The server goes at the request the worker then waits on, or, gone already, leaves every
        // request waiting.
        ASSERT_TRUE (c.goesAt != nullptr ? share.waitUntilGone() : waitUntilWaitingOnTheShare (1));
        const auto local = folder.write (juce::String ("step-local-") + (c.goesAt != nullptr ? c.goesAt : "gone") + ".wav", noise (1, 11));
        const auto other = SampleDataCache::getInstance()->getOrCreate (local.getFullPathName());
        clock.advance (SampleDataCache::handOverMs);
        EXPECT_TRUE (quorvane::test::waitUntil ([&other] { return other->getState() == SampleFileManager::loaded; }));

        EXPECT_FALSE (entry->hasNotAnswered());
        clock.advance (SampleEntry::unansweredMs);
        EXPECT_TRUE (entry->hasNotAnswered());
        EXPECT_EQ (entry->getAccessWatch()->getAccessUnderWay().step, *c.waitsIn);
    }
}
} // namespace tarvex::test
