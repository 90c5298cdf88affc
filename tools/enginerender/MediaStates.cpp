#include "MediaStates.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "catalogue/reverb/DataModelConvolutionDevice.h"
#include "datamodel/TarvexDataModel.h"
#include "runtime/SampleDataCache.h"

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
            case queued: return "waiting for the loader";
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

    juce::String mediaPathOf (const DataModelDeviceBase& device, bool& hasMedia)
    {
        hasMedia = true;
        if (const auto* convolution = dynamic_cast<const DataModelConvolutionDevice*> (&device))
            return convolution->getSampleFile().getValueVar().toString();
        if (const auto* sample = dynamic_cast<const DataModelDebugSampleDevice*> (&device))
            return sample->getPath().getValueVar().toString();
        hasMedia = false;
        return {};
    }
} // namespace

std::vector<MediaState> mediaStates (const TarvexDataModel& document)
{
    std::vector<MediaState> states;
    const auto& devices = document.getDevices();

    for (int i = 0; i < devices.getNumElements(); ++i)
    {
        const auto* device = dynamic_cast<const DataModelDeviceBase*> (devices.getElement (i));
        bool hasMedia = false;
        const auto path = device != nullptr ? mediaPathOf (*device, hasMedia) : juce::String();
        if (! hasMedia)
            continue;

        MediaState state { device->getNameValue().getValueVar().toString(), device->getUuidValue().getUuid().toString(), path, "no file" };
        if (path.isNotEmpty())
        {
            auto* cache = SampleFileManager::SampleDataCache::getInstance();
            const auto entry = cache != nullptr ? cache->getOrCreate (path) : nullptr;
            state.state = entry != nullptr ? stateText (entry->getState()) : "not examined";
        }
        states.push_back (state);
    }

    return states;
}

void printMediaStates (const TarvexDataModel& document, std::ostream& out)
{
    for (const auto& media : mediaStates (document))
        out << "media:        " << media.unitName.quoted() << " " << media.unitUuid << ": "
            << (media.path.isEmpty() ? juce::String() : media.path + ": ") << media.state << "\n";
}
} // namespace quorvane::enginerender
