/*
 * Casts the wrapper's processor to the module's one plug-in class to read its told latency and
 * pass on rates.
 */
#include "PluginLatency.h"

#include "processor/QuorvaneAudioProcessor.h"

namespace quorvane
{
int toldLatencyOf (const juce::AudioProcessor& plugin)
{
    return static_cast<const QuorvaneAudioProcessor&> (plugin).getToldLatency();
}

void tellRateSetUp (juce::AudioProcessor& plugin, double sampleRate)
{
    static_cast<QuorvaneAudioProcessor&> (plugin).rateSetUp (sampleRate);
}
} // namespace quorvane
