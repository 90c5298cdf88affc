#include "PluginLatency.h"

#include "processor/QuorvaneAudioProcessor.h"

namespace quorvane
{
int toldLatencyOf (const juce::AudioProcessor& plugin)
{
    return static_cast<const QuorvaneAudioProcessor&> (plugin).getToldLatency();
}
} // namespace quorvane
