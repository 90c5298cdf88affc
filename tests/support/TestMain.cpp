#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The test process's main thread is JUCE's message thread, so tests can post to it and pump it.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
