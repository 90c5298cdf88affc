#include "DataModelSampleFile.h"

#include "DataModelIds.h"
#include "runtime/SampleDataCache.h"

namespace tarvex
{
DataModelSampleFile::DataModelSampleFile (const juce::Identifier& tag, const juce::String& defaultPath, const juce::String& type)
    : DataModelString (tag, type, defaultPath)
{
}

void DataModelSampleFile::requestPreload() const
{
    const auto path = getValueVar().toString();

    if (path.isNotEmpty())
        SampleFileManager::SampleDataCache::requestSample (path);
}

void DataModelSampleFile::valueTreePropertyChanged (juce::ValueTree& element, const juce::Identifier& attribute)
{
    if (element == getTree() && attribute == DataModelIds::value)
        requestPreload();

    DataModelString::valueTreePropertyChanged (element, attribute);
}

void DataModelSampleFile::valueTreeRedirected (juce::ValueTree& element)
{
    requestPreload();
    DataModelString::valueTreeRedirected (element);
}
} // namespace tarvex
