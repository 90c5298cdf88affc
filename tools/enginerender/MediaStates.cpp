#include "MediaStates.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "catalogue/reverb/DataModelConvolutionDevice.h"
#include "datamodel/TarvexDataModel.h"
#include "runtime/SampleDataCache.h"

#include <optional>

namespace quorvane::enginerender
{
namespace
{
    using namespace tarvex;

    juce::String stateText (int state)
    {
        using namespace SampleFileManager;
        switch (state)
        {
            case created: return "not examined";
            case queued: return "readable, not loaded yet";
            case loaded: return "loaded";
            case fileMissing: return "missing (or not a regular file)";
            case unreadable: return "unreadable";
            case openFailed: return "could not be opened again";
            case tooLong: return "longer than 60 s";
            case empty: return "empty";
            case tooManyChannels: return "more than 2 channels";
            default: return "state " + juce::String (state);
        }
    }

    // The cache's entry for the file; one the cache holds no more (it forgets files nobody asked
    // for lately) or never held is examined now.
    juce::String fileState (const juce::String& path)
    {
        auto* cache = SampleFileManager::SampleDataCache::getInstance();
        const auto entry = cache != nullptr ? cache->getOrCreate (path) : nullptr;
        return entry != nullptr ? stateText (entry->getState()) : "not examined";
    }

    std::optional<MediaState> mediaStateOf (const DataModelDeviceBase& device)
    {
        MediaState media { device.getNameValue().getValueVar().toString(), device.getUuidValue().getUuid().toString(), {}, "no file" };
        bool prepared = false;

        if (const auto* convolution = dynamic_cast<const DataModelConvolutionDevice*> (&device))
        {
            media.path = convolution->getSampleFile().getValueVar().toString();
            // A prepared response outlives the cache's entry of its file.
            const auto* job = convolution->getJob();
            prepared = job != nullptr && job->getState() == ConvolutionDataManager::ready && job->getSampleName() == media.path;
        }
        else if (const auto* sample = dynamic_cast<const DataModelDebugSampleDevice*> (&device))
        {
            media.path = sample->getPath().getValueVar().toString();
        }
        else
        {
            return std::nullopt;
        }

        if (media.path.isNotEmpty())
            media.state = prepared ? stateText (SampleFileManager::loaded) : fileState (media.path);
        return media;
    }
} // namespace

std::vector<MediaState> mediaStates (const TarvexDataModel& document)
{
    std::vector<MediaState> states;
    const auto& devices = document.getDevices();

    for (int i = 0; i < devices.getNumElements(); ++i)
        if (const auto* device = dynamic_cast<const DataModelDeviceBase*> (devices.getElement (i)))
            if (auto media = mediaStateOf (*device))
                states.push_back (*media);

    return states;
}

void printMediaStates (const TarvexDataModel& document, std::ostream& out)
{
    for (const auto& media : mediaStates (document))
        out << "media:        " << media.unitName.quoted() << " " << media.unitUuid << ": "
            << (media.path.isEmpty() ? juce::String() : media.path + ": ") << media.state << "\n";
}
} // namespace quorvane::enginerender
