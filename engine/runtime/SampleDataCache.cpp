#include "SampleDataCache.h"

namespace tarvex::SampleFileManager
{
void SampleDataCache::requestSample (const juce::String&)
{
    // No loader exists yet: a request is accepted and nothing is loaded.
}
} // namespace tarvex::SampleFileManager
