#include "runtime/media/RegularFileInputStream.h"
#include "runtime/media/SampleDataCache.h"
#include "support/AllocationCounter.h"
#include "support/HungShare.h"
#include "support/OfflineWaitControl.h"
#include "support/SampleFileFixtures.h"
#include "support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::SampleFileManager
{
namespace
{
    using test::makeWav;
    using test::setModified;
    using test::WavSpec;
    using test::writeInPlace;
    using test::writeKeepingSizeAndTime;

    juce::MemoryBlock makeRwav (int version, int pairCount, bool closed, const juce::MemoryBlock& audio)
    {
        juce::MemoryOutputStream out;
        out.write ("RWAV", 5);
        out.writeInt (version);
        out.writeInt (pairCount);
        for (int i = 0; i < pairCount; ++i)
        {
            out.writeDouble (i + 0.25);
            out.writeDouble (-i);
        }
        if (closed)
            out.write ("VAWR", 5);
        out << audio;
        return out.getMemoryBlock();
    }

    // An AIFF header alone (no sound data chunk): 64 frames at 44.1 kHz of the claimed sample size.
    juce::MemoryBlock makeAiff (int numChannels, int bitsPerSample)
    {
        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        out.writeIntBigEndian (4 + 8 + 18);
        out.write ("AIFF", 4);
        out.write ("COMM", 4);
        out.writeIntBigEndian (18);
        out.writeShortBigEndian ((short) numChannels);
        out.writeIntBigEndian (64);
        out.writeShortBigEndian ((short) bitsPerSample);
        for (const int byte : { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 }) // 80-bit extended 44100
            out.writeByte ((char) byte);
        return out.getMemoryBlock();
    }

    // The AIFF with a chunk of the given body added at its end.
    juce::MemoryBlock withAiffChunk (const juce::MemoryBlock& aiff, const char* tag, const std::string& body)
    {
        juce::MemoryOutputStream out;
        out << aiff;
        out.write (tag, 4);
        out.writeIntBigEndian ((int) body.size());
        out.write (body.data(), body.size());
        if (body.size() % 2 != 0)
            out.writeByte (0);
        auto bytes = out.getMemoryBlock();
        juce::uint32 formSize = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) bytes.getSize() - 8);
        bytes.copyFrom (&formSize, 4, 4);
        return bytes;
    }

    // A playable AIFF: 64 silent 16-bit stereo frames.
    juce::MemoryBlock makeSoundingAiff()
    {
        return withAiffChunk (makeAiff (2, 16), "SSND", std::string (8 + 64 * 2 * 2, '\0'));
    }

    // An Apple Loops category chunk: 4 bytes, then tags in zero-padded 50-byte fields.
    std::string cateBody (const std::string& tags)
    {
        return std::string (4, '\0') + tags;
    }

    // The file with a metadata chunk inserted after its "fmt " chunk, claiming the size but holding
    // only a count of 0x10000000 entries.
    juce::MemoryBlock withChunk (const juce::MemoryBlock& wav, const char* tag, int claimedSize)
    {
        constexpr size_t afterFormat = 12 + 8 + 16;
        juce::MemoryOutputStream out;
        out.write (wav.getData(), afterFormat);
        out.write (tag, 4);
        out.writeInt (claimedSize);
        out.writeInt (0x10000000);
        out.write (static_cast<const char*> (wav.getData()) + afterFormat, wav.getSize() - afterFormat);
        return out.getMemoryBlock();
    }

    // The file with a chunk of the given body inserted after its "fmt " chunk.
    juce::MemoryBlock withTextChunk (const juce::MemoryBlock& wav, const char* tag, const std::string& text)
    {
        constexpr size_t afterFormat = 12 + 8 + 16;
        juce::MemoryOutputStream out;
        out.write (wav.getData(), afterFormat);
        out.write (tag, 4);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        if (text.size() % 2 != 0)
            out.writeByte (0);
        out.write (static_cast<const char*> (wav.getData()) + afterFormat, wav.getSize() - afterFormat);
        auto bytes = out.getMemoryBlock();
        const auto riffSize = (juce::uint32) bytes.getSize() - 8;
        bytes.copyFrom (&riffSize, 4, 4);
        return bytes;
    }

    // Puts a FIFO in the file's place as the loader opens it the second time.
    struct FifoSwap
    {
        static inline juce::File file;
        static inline int opens = 0;
        static inline std::unique_ptr<test::WatchedFifo> fifo;

        static void onAccess (const juce::File& accessed, tarvex::FileAccess access)
        {
            if (access == tarvex::FileAccess::open && accessed == file && ++opens == 2 && file.deleteFile())
                fifo = std::make_unique<test::WatchedFifo> (file);
        }
    };

    // Makes the given opening of the file throw, as a fault of a reader might.
    struct Throwing
    {
        static inline juce::File file;
        static inline int throwAtOpen = 0, opens = 0;

        static void onAccess (const juce::File& accessed, tarvex::FileAccess access)
        {
            if (accessed == file && access == tarvex::FileAccess::open && ++opens == throwAtOpen)
                throw std::runtime_error ("a fault while reading");
        }
    };

    // Has a player ask for a file at the first file access it sees, as the audio thread may at any
    // moment of a pass.
    struct AskDuringAccess
    {
        static inline SampleRequest* player = nullptr;
        static inline juce::String name;

        static void onAccess (const juce::File&, tarvex::FileAccess)
        {
            if (auto* asking = std::exchange (player, nullptr))
                asking->request (name, nullptr);
        }
    };

    // Counts the accesses of one file: its openings and reads.
    struct CountedAccesses
    {
        static inline juce::File file;
        static inline int opens = 0, reads = 0;

        static void onAccess (const juce::File& accessed, tarvex::FileAccess access)
        {
            if (accessed == file)
                ++(access == tarvex::FileAccess::open ? opens : reads);
        }
    };

    // Writes bytes over the file, as an editor saving in place does: the same inode.
    struct CacheFixture : ::testing::Test
    {
        SampleEntry::Ptr load (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            folder.write (name, bytes);
            auto entry = cache.getOrCreate (folder.path (name));
            while (cache.runLoaderPass())
            {
            }
            return entry;
        }

        test::TemporaryFolder folder;
        SampleDataCache cache { false };
    };
} // namespace

TEST_F (CacheFixture, RefusedFilesGiveTheirReason)
{
    const auto wav = makeWav ({});
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        int state;
    } cases[] {
        { "version2.rwav", makeRwav (2, 0, true, wav), unreadable },
        { "unclosed.rwav", makeRwav (1, 0, false, wav), unreadable },
        { "manypairs.rwav", makeRwav (1, 70000, true, wav), unreadable },
        { "garbage.wav", juce::MemoryBlock ("not audio at all", 16), unreadable },
        { "six.wav", makeWav ({ .numChannels = 6 }), tooManyChannels },
        { "none.wav", makeWav ({ .numFrames = 0 }), empty },
        { "long.wav", makeWav ({ .numFrames = 61000, .sampleRate = 1000 }), tooLong },
        { "underabyte.aiff", makeAiff (1, 4), unreadable },    // a frame size of 0 bytes
        { "hugeframes.aiff", makeAiff (2, 40000), unreadable }, // frames larger than any read buffer
        { "hugecue.wav", withChunk (wav, "cue ", 0x7ffffff0), unreadable }, // claims 2 GB of cue points
        { "leadbyte.wav", withTextChunk (wav, "iXML", "<BWFXML>\xc3"), unreadable },  // a lead byte at the end
        { "badaxml.wav", withTextChunk (wav, "axml", "<a>\xff</a>"), unreadable },
        { "innerpi.wav", withTextChunk (wav, "iXML", "<BWFXML><?x?>text</BWFXML>"), unreadable }, // the parser never returns
        // Tags ending where the framework's reader would look past them.
        { "shortcate.aiff", withAiffChunk (makeSoundingAiff(), "cate", cateBody ("R")), unreadable },
        { "cutcate.aiff", withAiffChunk (makeSoundingAiff(), "cate", cateBody (std::string (50, '\0').append ("Ro"))), unreadable },
        { "leadcate.aiff", withAiffChunk (makeSoundingAiff(), "cate", cateBody ("Rock\xc3")), unreadable },
    };

    for (const auto& c : cases)
    {
        const auto entry = load (c.name, c.bytes);
        EXPECT_EQ (entry->getState(), c.state) << c.name;
        EXPECT_EQ (entry->audio.getNumSamples(), 0) << c.name;
    }

    const auto missing = cache.getOrCreate (folder.path ("missing.wav")), relative = cache.getOrCreate ("relative.wav");
    EXPECT_EQ (missing->getState(), created); // examined by the loader, not by the thread that asks
    cache.runLoaderPass();
    EXPECT_EQ (missing->getState(), fileMissing);
    EXPECT_EQ (relative->getState(), fileMissing);
    EXPECT_EQ (cache.getOrCreate ({}), nullptr);
}

// Opening a FIFO for reading waits for a writer, and opening a device may act on it: only regular
// files are opened, and anything else is missing, as a missing file is.
TEST_F (CacheFixture, OnlyRegularFilesAreOpened)
{
    const test::WatchedFifo fifo (folder.folder.getChildFile ("pipe.wav"));
    ASSERT_TRUE (fifo.exists());
    folder.folder.getChildFile ("folder.wav").createDirectory();
    folder.write ("real.wav", makeWav ({}));
    ASSERT_TRUE (folder.folder.getChildFile ("pipe.wav").createSymbolicLink (folder.folder.getChildFile ("topipe.wav"), false));
    ASSERT_TRUE (folder.folder.getChildFile ("real.wav").createSymbolicLink (folder.folder.getChildFile ("toreal.wav"), false));

    const struct
    {
        juce::String path;
        int state;
    } cases[] {
        { folder.path ("pipe.wav"), fileMissing },
        { folder.path ("folder.wav"), fileMissing },
        { folder.path ("topipe.wav"), fileMissing },
        { "/dev/zero", fileMissing }, // a device that would read as endless silence
        { folder.path ("toreal.wav"), loaded },
    };

    for (const auto& c : cases)
    {
        const auto entry = cache.getOrCreate (c.path);
        while (cache.runLoaderPass())
        {
        }
        EXPECT_EQ (entry->getState(), c.state) << c.path;
    }

    EXPECT_FALSE (fifo.wasOpenedForReading());
}

// Links lead where the kernel leads them: by their text, relative ones from their own folder, at
// most 40 on one path; /proc's links to open files by the
// kernel's own means (a file removed since it was opened is still read there). A link in a sticky
// folder that anyone may write to (as /tmp) is followed only when the reader or the folder's owner
// owns it, whatever the system's setting: no other user steers a render to a file of the reader's
// through a link planted there (the other user only where the tests run as root).
TEST_F (CacheFixture, LinksAreFollowedAsTheKernelFollowsThem)
{
    const auto& root = folder.folder;
    folder.write ("real.wav", makeWav ({}));
    ASSERT_TRUE (root.getChildFile ("sub").createDirectory());
    const auto link = [&root] (const char* text, const char* name) { EXPECT_EQ (::symlink (text, root.getChildFile (name).getFullPathName().toRawUTF8()), 0); };
    link ("../real.wav", "sub/up.wav");
    link ("sub/up.wav", "chained.wav");
    link ("loop.wav", "loop.wav");
    std::string chain = "real.wav";
    for (int i = 0; i <= 40; ++i)
    {
        const auto name = "chain" + std::to_string (i) + ".wav";
        link (chain.c_str(), name.c_str());
        chain = name;
    }

    const auto removed = folder.write ("removed.wav", makeWav ({}));
    const int open = ::open (removed.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (open, 0);
    ASSERT_TRUE (removed.deleteFile());

    ASSERT_TRUE (root.getChildFile ("shared").createDirectory());
    ASSERT_EQ (::chmod (folder.path ("shared").toRawUTF8(), 01777), 0);
    link ((folder.path ("real.wav")).toRawUTF8(), "shared/planted.wav");
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
    {
        ASSERT_EQ (::lchown (folder.path ("shared/planted.wav").toRawUTF8(), 4242, 4242), 0);
    }

    const struct
    {
        juce::String name;
        int state;
    } cases[] {
        { folder.path ("sub/up.wav"), loaded },
        { folder.path ("chained.wav"), loaded },
        { folder.path ("chain39.wav"), loaded },      // 40 links
        { folder.path ("chain40.wav"), unreachable }, // 41
        { folder.path ("loop.wav"), unreachable },
        { "/proc/self/fd/" + juce::String (open), ::access ("/proc/self/fd", F_OK) == 0 ? loaded : fileMissing },
        { folder.path ("shared/planted.wav"), asRoot ? unreachable : loaded },
    };

    for (const auto& c : cases)
    {
        const auto entry = cache.getOrCreate (c.name);
        while (cache.runLoaderPass())
        {
        }
        EXPECT_EQ (entry->getState(), c.state) << c.name;
    }
    ::close (open);
}

// A rooted name not found where it names is looked for in the search folders, each walked as the
// kernel walks it, never tidied as text: ".." after a link steps up from where the link led.
TEST_F (CacheFixture, SearchFoldersAreWalkedAsTheKernelWalksThem)
{
    ASSERT_TRUE (folder.folder.getChildFile ("other/sub").createDirectory());
    folder.write ("other/in.wav", makeWav ({}));
    folder.write ("in.wav", juce::MemoryBlock ("not audio", 9)); // where the tidied text leads
    ASSERT_EQ (::symlink ("other/sub", folder.path ("ldir").toRawUTF8()), 0);
    const auto searched = folder.path ("ldir") + "/.."; // as typed: a File would take ".." out
    cache.searchFolders = { searched };

    const auto entry = cache.getOrCreate ("\\in.wav");
    while (cache.runLoaderPass())
    {
    }
    struct stat kernels {};
    ASSERT_EQ (::stat ((searched + "/in.wav").toRawUTF8(), &kernels), 0);
    EXPECT_EQ (entry->getState(), loaded);
    EXPECT_EQ (entry->identity.inode, (juce::uint64) kernels.st_ino);
}

// The loader resolves the name again to decode the file: a file that became a FIFO after it was
// examined (here as the loader opens it the second time) is not opened then either.
TEST_F (CacheFixture, AFileReplacedByAFifoBeforeLoadingIsNotOpened)
{
    FifoSwap::file = folder.write ("swapped.wav", makeWav ({}));
    FifoSwap::opens = 0;
    tarvex::setFileAccessHookForTests (&FifoSwap::onAccess);
    const auto entry = cache.getOrCreate (FifoSwap::file.getFullPathName());
    cache.runLoaderPass();
    tarvex::setFileAccessHookForTests (nullptr);

    EXPECT_EQ (FifoSwap::opens, 2);
    ASSERT_NE (FifoSwap::fifo, nullptr);
    ASSERT_TRUE (FifoSwap::fifo->exists());
    EXPECT_EQ (entry->getState(), openFailed);
    EXPECT_FALSE (FifoSwap::fifo->wasOpenedForReading());
    FifoSwap::fifo = nullptr;
}

TEST_F (CacheFixture, WellFormedXmlChunksStillLoad)
{
    const auto wav = makeWav ({});
    EXPECT_EQ (load ("ixml.wav", withTextChunk (wav, "iXML", "<?xml version=\"1.0\"?><BWFXML><NOTE>caf\xc3\xa9</NOTE></BWFXML>"))->getState(), loaded);
    // Only the text before the first zero byte reaches the parser.
    EXPECT_EQ (load ("axml.wav", withTextChunk (wav, "axml", std::string ("<a>b</a>\0\xff", 10)))->getState(), loaded);
}

TEST_F (CacheFixture, AiffCategoryTagsStillLoad)
{
    EXPECT_EQ (load ("plain.aiff", makeSoundingAiff())->getState(), loaded);

    auto tags = std::string ("Rock/Blues") + std::string (118 - 10, '\0') + "Bass";
    tags.resize (118 + 50, '\0');
    EXPECT_EQ (load ("loop.aiff", withAiffChunk (makeSoundingAiff(), "cate", cateBody (tags)))->getState(), loaded);
    EXPECT_EQ (load ("empty.aiff", withAiffChunk (makeSoundingAiff(), "cate", cateBody ({})))->getState(), loaded);
}

// A file holding less than its header states (cut short, or its data chunk claiming gigabytes)
// loads what it holds and says how much it lacks; nothing is allocated from the claim. A data
// chunk stating no size (0, as 4 GB wraps round) holds what follows it.
TEST_F (CacheFixture, AFileHoldingLessThanItsHeaderStatesLoadsWhatItHolds)
{
    const auto wav = makeWav ({ .numChannels = 2, .numFrames = 1000, .sample = [] (int ch, int i) { return ch == 0 ? (float) i / 2000.0f : -0.25f; } });
    const auto cutAt = [&wav] (size_t bytes) { return juce::MemoryBlock (wav.getData(), bytes); };
    const auto claiming = [] (juce::MemoryBlock bytes, juce::uint32 dataBytes)
    {
        dataBytes = juce::ByteOrder::swapIfBigEndian (dataBytes);
        bytes.copyFrom (&dataBytes, 40, 4); // the data chunk's size field
        return bytes;
    };

    // 4 frames at 1 MHz claiming 50 s: within the time limit, beyond any frame count the loader takes.
    auto fewFrames = claiming (makeWav ({ .numFrames = 4, .sampleRate = 1000000 }), 100000000u);
    // 4 GB of audio claimed, which wraps the data chunk's size round to 0 (and the file's to 36).
    auto wrapped = claiming (wav, 0u);
    const juce::uint32 wrappedFileSize = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 36);
    wrapped.copyFrom (&wrappedFileSize, 4, 4);
    // Just under 4 GB claimed, which wraps the file's size round to 20: short of the data chunk.
    auto wrappedPastData = claiming (wav, 0xfffffff0u);
    const juce::uint32 shortFileSize = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 20);
    wrappedPastData.copyFrom (&shortFileSize, 4, 4);

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 stated, held;
    } cases[] {
        { "whole.wav", wav, 1000, 1000 },
        { "cut.wav", cutAt (44 + 400 * 4), 1000, 400 },
        { "cutinaframe.wav", cutAt (44 + 400 * 4 + 2), 1000, 400 },
        { "claims4gb.wav", claiming (wav, 0xffffffffu), 0xffffffffu / 4, 1000 },
        { "claims50s.wav", fewFrames, 50000000, 4 },
        { "claims4gbwrapped.wav", wrapped, 1000, 1000 },
        { "claims4gbwrappedpastdata.wav", wrappedPastData, 0xfffffff0u / 4, 1000 },
        { "claimsnosize.wav", claiming (wav, 0u), 1000, 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto entry = load (c.name, c.bytes);
        ASSERT_EQ (entry->getState(), loaded);
        EXPECT_EQ (entry->statedLength, c.stated);
        EXPECT_EQ (entry->missingFrames, c.stated - c.held);
        EXPECT_LE (entry->audio.getNumSamples(), (int) c.bytes.getSize() / (2 * entry->numChannels));
        EXPECT_GE (entry->length, c.held);
        if (entry->numChannels == 2)
        {
            EXPECT_NEAR (entry->audio.getSample (0, (int) c.held - 1), (float) (c.held - 1) / 2000.0f, 1e-4f);
        }
    }
}

// An entry whose audio cannot be allocated fails, as out of memory, and so does the player waiting
// for it; the loader goes on with the next file.
TEST_F (CacheFixture, AFileWhoseAudioCannotBeAllocatedFailsOutOfMemory)
{
    const auto big = folder.write ("big.wav", makeWav ({ .numChannels = 2, .numFrames = 150000 })).getFullPathName(); // 1.2 MB decoded
    const SampleRequest::Ptr player (new SampleRequest());
    cache.addRequest (player);
    ASSERT_TRUE (player->request (big, nullptr));

    {
        const quorvane::test::FailingAllocations failing (AlignedMemory::mappedFrom);
        for (int pass = 0; pass < 3; ++pass) // the request makes the entry, a later pass decodes it
            cache.runLoaderPass();
        EXPECT_GE (failing.failures(), 1);
    }

    const auto entry = cache.find (big);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getState(), outOfMemory);
    EXPECT_TRUE (isFailure (entry->getState()));
    EXPECT_EQ (entry->audio.getNumSamples(), 0);
    EXPECT_EQ (player->getStatus(), SampleRequest::failed);

    EXPECT_EQ (load ("small.wav", makeWav ({}))->getState(), loaded);
}

TEST_F (CacheFixture, SixtySecondsLoadWithTheirSamples)
{
    const auto entry = load ("sixty.wav", makeWav ({ .numChannels = 2, .numFrames = 60000, .sampleRate = 1000,
                                                     .sample = [] (int ch, int i) { return ch == 0 ? 0.5f : (i == 7 ? -0.25f : 0.0f); } }));
    ASSERT_EQ (entry->getState(), loaded);
    EXPECT_EQ (entry->length, 60000);
    EXPECT_EQ (entry->numChannels, 2);
    EXPECT_EQ (entry->sampleRate, 1000.0);
    EXPECT_EQ (entry->fileName, folder.path ("sixty.wav"));
    EXPECT_NEAR (entry->audio.getSample (0, 59999), 0.5f, 1e-4f);
    EXPECT_NEAR (entry->audio.getSample (1, 7), -0.25f, 1e-4f);
    EXPECT_EQ (entry->progress.load(), 1.0f);
}

TEST_F (CacheFixture, RwavPairsAreKeptAndAudioReadAfterTheHeader)
{
    const auto entry = load ("three.rwav", makeRwav (1, 3, true, makeWav ({ .numFrames = 10, .sample = [] (int, int i) { return i * 0.05f; } })));
    ASSERT_EQ (entry->getState(), loaded);
    ASSERT_EQ (entry->points.size(), 3u);
    EXPECT_EQ (entry->points[2], std::make_pair (2.25, -2.0));
    EXPECT_EQ (entry->dataOffset, 5 + 4 + 4 + 3 * 16 + 5);
    EXPECT_EQ (entry->length, 10);
    EXPECT_NEAR (entry->audio.getSample (0, 9), 0.45f, 1e-4f);
}

TEST_F (CacheFixture, OverviewHoldsThePeakOfEachWholeGroup)
{
    const struct
    {
        int frames, points;
    } cases[] { { 1000, 500 }, { 1025, 341 }, { 3, 3 } };

    for (const auto& c : cases)
    {
        const auto entry = load ("o" + juce::String (c.frames) + ".wav",
                                 makeWav ({ .numChannels = 2, .numFrames = c.frames, .sample = [] (int ch, int i) { return (ch + 1) * (i % 2 == 0 ? -0.25f : 0.125f); } }));
        ASSERT_EQ (entry->getState(), loaded);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (entry->overview.getSample (ch, c.points - 1), (ch + 1) * 0.25f, 1e-4f) << c.frames;
            EXPECT_EQ (entry->overview.getSample (ch, c.points), 0.0f) << c.frames;
        }
    }
}

TEST_F (CacheFixture, LoopsAndRootNoteComeFromTheSamplerChunk)
{
    const auto alternating = load ("alt.wav", makeWav ({ .loopType = 1 }));
    EXPECT_EQ (alternating->loopType, 3);
    EXPECT_EQ (alternating->loopStart, 10);
    EXPECT_EQ (alternating->loopEnd, 50);
    EXPECT_TRUE (alternating->hasLoop);
    EXPECT_TRUE (alternating->hasRootNote);
    EXPECT_EQ (alternating->rootNote, 60.0f);

    const auto plain = load ("plain.wav", makeWav ({ .numFrames = 77 }));
    EXPECT_EQ (plain->loopType, 0);
    EXPECT_EQ (plain->loopStart, 0);
    EXPECT_EQ (plain->loopEnd, 76);
    EXPECT_TRUE (plain->hasLoop);
    EXPECT_FALSE (plain->hasRootNote);
}

// An entry nobody holds is forgotten SampleDataCache::keepAliveMs after it was last asked for,
// whether it was asked for once or again; one held (by a player or a job that uses it) is never
// forgotten, and its countdown starts once it is let go.
TEST_F (CacheFixture, AnEntryNobodyHoldsIsForgottenAWhileAfterItWasLastAskedFor)
{
    quorvane::test::OfflineWaitClock clock;
    folder.write ("once.wav", makeWav ({}));
    folder.write ("again.wav", makeWav ({}));
    folder.write ("held.wav", makeWav ({ .numFrames = 5 }));
    cache.request (folder.path ("once.wav"));
    cache.request (folder.path ("again.wav"));
    auto held = cache.request (folder.path ("held.wav"));
    const auto isKnown = [this] (const char* name) { return cache.find (folder.path (name)) != nullptr; };

    clock.advance (SampleDataCache::keepAliveMs - 1);
    cache.getOrCreate (folder.path ("again.wav"));
    cache.runLoaderPass();
    EXPECT_TRUE (isKnown ("once.wav"));

    clock.advance (1);
    cache.runLoaderPass();
    EXPECT_FALSE (isKnown ("once.wav"));
    EXPECT_TRUE (isKnown ("again.wav"));

    clock.advance (SampleDataCache::keepAliveMs);
    cache.runLoaderPass();
    EXPECT_FALSE (isKnown ("again.wav"));
    EXPECT_TRUE (isKnown ("held.wav"));
    EXPECT_EQ (held->getState(), loaded);
    EXPECT_EQ (held->audio.getNumSamples(), 5);

    held = nullptr;
    cache.runLoaderPass();
    clock.advance (SampleDataCache::keepAliveMs - 1);
    cache.runLoaderPass();
    EXPECT_TRUE (isKnown ("held.wav"));
    clock.advance (1);
    cache.runLoaderPass();
    EXPECT_EQ (cache.getNumEntries(), 0);
}

// A player that asks for a file while a pass is under way is served by a later pass, never failed
// for want of an entry the pass had not made.
TEST_F (CacheFixture, APlayersAskDuringAPassIsServedByALaterOne)
{
    folder.write ("first.wav", makeWav ({}));
    folder.write ("asked.wav", makeWav ({}));
    const SampleRequest::Ptr player (new SampleRequest());
    cache.addRequest (player);
    AskDuringAccess::player = player.get();
    AskDuringAccess::name = folder.path ("asked.wav");
    tarvex::setFileAccessHookForTests (&AskDuringAccess::onAccess);

    cache.getOrCreate (folder.path ("first.wav"));
    cache.runLoaderPass();
    tarvex::setFileAccessHookForTests (nullptr);
    EXPECT_EQ (AskDuringAccess::player, nullptr);
    EXPECT_EQ (player->getStatus(), SampleRequest::requested);

    while (cache.runLoaderPass())
    {
    }
    EXPECT_EQ (player->getStatus(), SampleRequest::offered);
}

// Whatever the work on a file throws fails its entry (here its opening throws, at the examination
// or at the decode's opening anew, as a fault of a reader might): the entry is neither left in
// work nor worked on again at every pass.
TEST_F (CacheFixture, WhateverTheWorkOnAFileThrowsFailsItsEntry)
{
    for (const int throwAtOpen : { 1, 2 })
    {
        SCOPED_TRACE (throwAtOpen == 1 ? "examining" : "decoding");
        Throwing::file = folder.write ("throws" + juce::String (throwAtOpen) + ".wav", makeWav ({}));
        Throwing::throwAtOpen = throwAtOpen;
        Throwing::opens = 0;
        tarvex::setFileAccessHookForTests (&Throwing::onAccess);

        const auto entry = cache.getOrCreate (Throwing::file.getFullPathName());
        EXPECT_TRUE (cache.runLoaderPass());
        EXPECT_EQ (entry->getState(), unreadable);
        EXPECT_FALSE (entry->isInWork());
        EXPECT_FALSE (cache.runLoaderPass());
        EXPECT_EQ (Throwing::opens, throwAtOpen);

        tarvex::setFileAccessHookForTests (nullptr);
    }
}

// A share that drops in the middle of a read and comes back: the read that failed fails the file,
// with why, rather than end it there, and a player waiting for it is told so. A look-up keeps the
// failure, as for any file that failed; asking for the file anew (a player, or a document, asking
// for it) reads it again, whole, while whoever holds the failed entry keeps its failure.
TEST_F (CacheFixture, AReadThatFailsFailsTheFileWithWhyUntilItIsAskedForAnew)
{
    const auto wav = makeWav ({ .numChannels = 2, .numFrames = 48000,
                                .sample = [random = juce::Random (3)] (int, int) mutable { return random.nextFloat() - 0.5f; } });
    const auto files = folder.folder.getChildFile ("share");
    ASSERT_TRUE (files.createDirectory());
    ASSERT_TRUE (files.getChildFile ("drops.wav").replaceWithData (wav.getData(), wav.getSize()));
    // Dropped past a tenth of the audio, until it comes back.
    quorvane::test::HungShare share (files, { juce::String (44 + 4 * 4800), "--drops" });
    if (! share.isAvailable())
        GTEST_SKIP() << "FUSE cannot be mounted here: " << share.whyNot();
    const auto path = share.path ("drops.wav");

    const auto played = [this, &path]
    {
        const SampleRequest::Ptr player (new SampleRequest());
        cache.addRequest (player);
        EXPECT_TRUE (player->request (path, nullptr));
        while (cache.runLoaderPass())
        {
        }
        return player;
    };

    const auto first = played();
    const auto failed = cache.find (path);
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (failed->getState(), readFailed);
    EXPECT_EQ (failed->systemError, EIO);
    EXPECT_EQ (failed->audio.getNumSamples(), 0);
    EXPECT_EQ (first->getStatus(), SampleRequest::failed);
    EXPECT_EQ (first->getAnswer(), failed);
    EXPECT_EQ (cache.getOrCreate (path), failed);

    ASSERT_TRUE (share.comeBack());
    EXPECT_EQ (cache.getOrCreate (path), failed);
    const auto second = played();
    const auto again = cache.find (path);
    ASSERT_NE (again, nullptr);
    EXPECT_NE (again, failed);
    EXPECT_EQ (second->getStatus(), SampleRequest::offered);
    ASSERT_EQ (again->getState(), loaded);
    EXPECT_EQ (again->missingFrames, 0);
    const auto local = load ("local.wav", wav);
    ASSERT_EQ (again->length, local->length);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (again->audio.getReadPointer (ch), local->audio.getReadPointer (ch), sizeof (float) * (size_t) local->length), 0);
    EXPECT_EQ (failed->getState(), readFailed);
}

// A new ask of a file read before (a player or an impulse response asking for it anew) reads it
// again once it has changed on disk: written over in place with other bytes of the same size
// (another modification time, or the same one put back), written over with another size (the same
// modification time put back), another file renamed into its place (same size and time, another inode), or a file there
// that was missing. Unchanged, the entry read before answers, listed still, the file opened but
// none of it read. The look is the loader's (here the pass's), never the asking thread's, and a
// look-up (getOrCreate) keeps what was read; whoever holds the earlier entry keeps its audio.
// Players asking for it anew meanwhile are answered by what the look found, in real time as
// offline: a local look is quick, and is waited for (a slow one lets what was read answer in real
// time meanwhile: MediaLifetimeThreads).
TEST_F (CacheFixture, AFileChangedOnDiskIsReadAgainWhenAskedForAnew)
{
    const auto level = [] (float value) { return makeWav ({ .numFrames = 100, .sample = [value] (int, int) { return value; } }); };
    const auto before = level (0.25f), after = level (-0.5f);
    constexpr time_t then = 1600000000;

    const struct
    {
        const char* what;
        bool existedBefore;
        std::function<void (const juce::File&)> change;
        bool readAgain;
    } cases[] {
        { "unchanged", true, [] (const juce::File&) {}, false },
        { "written over in place", true, [&] (const juce::File& f) { writeInPlace (f, after); setModified (f, then + 1); }, true },
        { "written over keeping its size and modification time", true, [&] (const juce::File& f) { writeKeepingSizeAndTime (f, after); }, true },
        { "written over with another size", true,
          [&] (const juce::File& f) { writeInPlace (f, makeWav ({ .numFrames = 150, .sample = [] (int, int) { return -0.5f; } })); setModified (f, then); }, true },
        { "another file in its place", true,
          [&] (const juce::File& f)
          {
              const auto other = f.getSiblingFile ("other.wav");
              ASSERT_TRUE (other.replaceWithData (after.getData(), after.getSize()));
              setModified (other, then);
              ASSERT_TRUE (other.moveFileTo (f));
          }, true },
        { "there now", false, [&] (const juce::File& f) { ASSERT_TRUE (f.replaceWithData (after.getData(), after.getSize())); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.folder.getChildFile (juce::String (c.what).replace (" ", "-") + ".wav");
        const auto path = file.getFullPathName();
        if (c.existedBefore)
        {
            folder.write (file.getFileName(), before);
            setModified (file, then);
        }
        const auto earlier = cache.request (path);
        while (cache.runLoaderPass())
        {
        }
        ASSERT_EQ (earlier->getState(), c.existedBefore ? loaded : fileMissing);

        c.change (file);
        CountedAccesses::file = file;
        CountedAccesses::opens = CountedAccesses::reads = 0;
        tarvex::setFileAccessHookForTests (&CountedAccesses::onAccess);

        EXPECT_EQ (cache.getOrCreate (path), earlier);
        const auto asked = cache.request (path);
        EXPECT_NE (asked, earlier);
        EXPECT_EQ (asked->getState(), created);
        EXPECT_EQ (CountedAccesses::opens + CountedAccesses::reads, 0);

        // Each round: the players take what they are offered (or ask again) at a block, then a pass.
        struct Player
        {
            SampleRequest::Ptr request { new SampleRequest() };
            SampleEntry::Ptr held;
            std::vector<SampleEntry::Ptr> taken;
        } live, offline;
        for (auto* player : { &live, &offline })
        {
            cache.addRequest (player->request);
            player->request->request (path, nullptr, player == &offline);
        }
        for (int round = 0; round < 6; ++round)
        {
            for (auto* player : { &live, &offline })
                if (player->request->take (player->held))
                    player->taken.push_back (player->held);
            cache.runLoaderPass();
        }
        tarvex::setFileAccessHookForTests (nullptr);

        const auto unchanged = asked->getUnchangedEarlier();
        EXPECT_EQ (unchanged, c.readAgain ? nullptr : earlier);
        const auto answer = unchanged != nullptr ? unchanged : asked;
        ASSERT_EQ (answer->getState(), loaded);
        EXPECT_EQ (cache.find (path), answer);
        EXPECT_EQ (cache.getOrCreate (path), answer);
        EXPECT_EQ (answer->audio.getSample (0, 0), c.readAgain ? -0.5f : 0.25f);
        EXPECT_GE (CountedAccesses::opens, 1);
        EXPECT_EQ (CountedAccesses::reads > 0, c.readAgain);
        if (c.existedBefore)
        {
            EXPECT_EQ (earlier->audio.getSample (0, 0), 0.25f);
        }

        using Taken = std::vector<SampleEntry::Ptr>;
        EXPECT_EQ (live.taken, Taken { answer });
        EXPECT_EQ (offline.taken, Taken { answer });
        for (auto* player : { &live, &offline })
            player->request->removeRequested = true;
    }
}

// A file that exists but may not be read is told from a missing one by why it did not open, and
// one in a folder that may not be searched by why it could not be reached (in a child process,
// which takes an ordinary user's rights when the tests run as root).
TEST (SampleDataCacheDeathTest, AFileThatMayNotBeReadSaysWhy)
{
    const test::TemporaryFolder folder;
    const auto file = folder.write ("private.wav", makeWav ({}));
    ASSERT_TRUE (folder.folder.getChildFile ("closed").createDirectory());
    const auto closedFile = folder.write ("closed/in.wav", makeWav ({}));
    ASSERT_EQ (::chmod (folder.folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
    ASSERT_EQ (::chmod (folder.path ("closed").toRawUTF8(), 0), 0);
    const juce::ScopeGuard reopened { [&] { ::chmod (folder.path ("closed").toRawUTF8(), 0755); } };

    EXPECT_EXIT (
        {
            if (::geteuid() == 0 && (::setgid (65534) != 0 || ::setuid (65534) != 0))
                std::_Exit (2);

            SampleDataCache cache { false };
            const auto entry = cache.getOrCreate (file.getFullPathName());
            const auto missing = cache.getOrCreate (folder.path ("missing.wav"));
            const auto closed = cache.getOrCreate (closedFile.getFullPathName());
            cache.runLoaderPass();
            std::_Exit (entry->getState() == fileMissing && entry->systemError == EACCES && missing->systemError == 0
                                && closed->getState() == unreachable && closed->systemError == EACCES
                            ? 0
                            : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (SampleBytes, EveryTruncationOfAFileIsReadSafely)
{
    juce::MemoryOutputStream rwav;
    rwav.write ("RWAV", 5);
    rwav.writeInt (1);
    rwav.writeInt (2);
    for (int i = 0; i < 4; ++i)
        rwav.writeDouble (i);
    rwav.write ("VAWR", 5);
    rwav << makeWav ({ .numChannels = 2, .numFrames = 20 });
    const auto bytes = rwav.getMemoryBlock();

    for (size_t size = 0; size <= bytes.getSize(); ++size)
    {
        const auto decoded = decodeSampleBytes (bytes.getData(), size, true);
        if (decoded.state == loaded)
            EXPECT_EQ (decoded.audio.getNumSamples(), decoded.properties.length);
        else
            EXPECT_TRUE (isFailure (decoded.state)) << size;
    }

    EXPECT_EQ (decodeSampleBytes (bytes.getData(), bytes.getSize(), true).properties.length, 20);
}

TEST (SampleBytes, AiffIsRead)
{
    juce::MemoryBlock bytes;
    {
        auto* out = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::AiffAudioFormat().createWriterFor (out, 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> audio (1, 30);
        for (int i = 0; i < 30; ++i)
            audio.setSample (0, i, i / 64.0f);
        writer->writeFromAudioSampleBuffer (audio, 0, 30);
    }

    const auto decoded = decodeSampleBytes (bytes.getData(), bytes.getSize(), false);
    ASSERT_EQ (decoded.state, loaded);
    EXPECT_EQ (decoded.properties.length, 30);
    EXPECT_NEAR (decoded.audio.getSample (0, 29), 29 / 64.0f, 1e-4f);
}

TEST (SampleBytes, NonFiniteSamplesAreReadAsSilence)
{
    const float written[] = { 0.5f, NAN, INFINITY, -INFINITY, -0.25f };
    juce::MemoryBlock bytes;
    {
        auto* out = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out, 48000.0, 1, 32, {}, 0));
        const float* channels[] = { written };
        writer->writeFromFloatArrays (channels, 1, 5);
    }

    const auto decoded = decodeSampleBytes (bytes.getData(), bytes.getSize(), false);
    ASSERT_EQ (decoded.state, loaded);
    ASSERT_EQ (decoded.audio.getNumSamples(), 5);
    const float expected[] = { 0.5f, 0.0f, 0.0f, 0.0f, -0.25f };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (decoded.audio.getSample (0, i), expected[i]) << i;
}
} // namespace tarvex::SampleFileManager
