#include "editor/EditorImageSet.h"
#include "editor/QuorvaneAudioProcessorEditor.h"
#include "editor/QuorvaneLookAndFeel.h"
#include "plugin/editor/EditorTestSupport.h"
#include "processor/QuorvaneAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <malloc.h>
#include <thread>

namespace quorvane::test
{
namespace
{
    // A host's audio thread: blocks back to back until stopped, counting its allocations after
    // the first block.
    class AudioThread
    {
    public:
        explicit AudioThread (juce::AudioProcessor& processorToRun) : processor (processorToRun)
        {
            processor.prepareToPlay (48000.0, blockSize);
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread()
        {
            running = false;
            thread.join();
            processor.releaseResources();
        }

        // Whether the thread gets through a few more blocks within a generous time: it would not
        // while something blocked it.
        bool keepsProcessing() const
        {
            const auto target = blocks.load() + 3;
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) hangGuardMs;
            while (blocks.load() < target)
            {
                if (juce::Time::getMillisecondCounter() > deadline)
                    return false;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            return true;
        }

        std::int64_t stopAndCountAllocations()
        {
            running = false;
            while (! finished)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            return allocations;
        }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            buffer.clear();
            processor.processBlock (buffer, midi);

            const AllocationCounter counter;
            while (running)
            {
                processor.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::yield();
            }
            allocations = counter.allocations();
            finished = true;
        }

        static constexpr int blockSize = 256;
        juce::AudioProcessor& processor;
        std::atomic<bool> running { true }, finished { false };
        std::atomic<int> blocks { 0 };
        std::atomic<std::int64_t> allocations { 0 };
        std::thread thread;
    };

    // Bytes in use on the heap, without the framework's typeface cache, which holds the
    // typefaces of whichever look and feel asked last.
    std::int64_t heapInUse()
    {
        juce::Typeface::clearTypefaceCache();
        return static_cast<std::int64_t> (mallinfo2().uordblks);
    }
} // namespace

TEST (EditorLifecycleThreads, OpeningAndClosingWhileProcessingLeaksNothingAndNeverBlocksTheAudioThread)
{
    QuorvaneAudioProcessor processor;
    AudioThread audio (processor);

    // Decoding the pictures dominates an editor's opening; a second plug-in instance with its
    // editor open keeps them, as here, so that a hundred rounds stay quick. Every round still
    // makes and deletes the look and feel and everything of the editor's own.
    const juce::SharedResourcePointer<EditorImageSet> otherInstancesImages;

    const auto openAndClose = [&] (bool inWindow, bool paint)
    {
        {
            const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            ASSERT_NE (dynamic_cast<QuorvaneAudioProcessorEditor*> (editor.get()), nullptr);
            EXPECT_EQ (processor.getActiveEditor(), editor.get());
            const auto window = inWindow ? std::make_unique<OnDesktop> (*editor) : nullptr;
            if (paint)
                editor->createComponentSnapshot (editor->getLocalBounds());
            EXPECT_TRUE (audio.keepsProcessing());
        }
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        EXPECT_EQ (dynamic_cast<QuorvaneLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
        pumpMessages (2);
        ASSERT_TRUE (audio.keepsProcessing());
    };

    // The framework's own caches (typefaces, glyphs) fill in the first rounds.
    for (int round = 0; round < 10; ++round)
        openAndClose (false, true);
    const auto heapBefore = heapInUse();
    for (int round = 0; round < 100; ++round)
        openAndClose (false, round % 10 == 9);
    const auto growth = heapInUse() - heapBefore;
    EXPECT_LT (growth, 128 * 1024) << "the heap grew by " << growth << " bytes over 100 editors";

    // In real windows too (the window system keeps about 1.4 kB per window of its own, so the heap
    // is not compared here).
    if (hasDisplay())
        for (int round = 0; round < 20; ++round)
            openAndClose (true, round % 5 == 0);

    EXPECT_EQ (audio.stopAndCountAllocations(), 0);
}

TEST (EditorLifecycleThreads, EditorsShareOneLookAndFeelAndImageSet)
{
    QuorvaneAudioProcessor first, second;
    const std::unique_ptr<juce::AudioProcessorEditor> a (first.createEditorIfNeeded());
    auto* shared = dynamic_cast<QuorvaneLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (shared, nullptr);
    {
        const std::unique_ptr<juce::AudioProcessorEditor> b (second.createEditorIfNeeded());
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
        const juce::SharedResourcePointer<EditorImageSet> images;
        EXPECT_EQ (images.getReferenceCount(), 3);
    }
    // One editor is still open: both stay.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    const juce::SharedResourcePointer<EditorImageSet> images;
    EXPECT_EQ (images.getReferenceCount(), 2);
}
} // namespace quorvane::test
