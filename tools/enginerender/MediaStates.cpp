#include "MediaStates.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "catalogue/reverb/DataModelConvolutionDevice.h"
#include "datamodel/TarvexDataModel.h"
#include "runtime/OfflineWait.h"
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

    // A file the loader has waited on, and may wait on for good: a network share that stopped
    // answering.
    bool hasNotAnswered (const SampleFileManager::SampleEntry& entry)
    {
        return entry.getMsWithoutAnswer() >= SampleFileManager::SampleDataCache::unansweredMs;
    }

    // The cache's entry for the file; one the cache holds no more (it forgets files nobody asked
    // for lately) or never held is examined now by the loader, which this waits for as an offline
    // block would, unless the loader waits on a file that does not answer.
    juce::String fileState (const juce::String& path)
    {
        using namespace SampleFileManager;
        auto* cache = SampleDataCache::getInstance();
        // A stopped render asks the loader for nothing new.
        const auto entry = cache == nullptr ? nullptr : OfflineWait::isEveryWaitStopped() ? cache->find (path) : cache->getOrCreate (path);
        if (entry == nullptr)
            return "not examined";

        int expired = 0;
        OfflineWait::until ([&] { return entry->getState() != created || hasNotAnswered (*entry) || cache->isLoaderWaitingOnUnansweredFile(); },
                            expired);

        const int state = entry->getState();
        if (state == loaded || isFailure (state) || ! hasNotAnswered (*entry))
            return stateText (state);
        return "did not answer: a read of it has not returned in "
             + juce::String (entry->getMsWithoutAnswer() / 1000u) + " s";
    }

    std::optional<MediaState> mediaStateOf (const DataModelDeviceBase& device)
    {
        MediaState media { device.getNameValue().getValueVar().toString(), device.getUuidValue().getUuid().toString(), {}, "no file" };
        bool prepared = false;

        if (const auto* convolution = dynamic_cast<const DataModelConvolutionDevice*> (&device))
        {
            media.path = convolution->getSampleFile().getValueVar().toString();
            // A prepared response (or one being prepared from the loaded file) outlives the cache's
            // entry of its file.
            const auto* job = convolution->getJob();
            const int jobState = job != nullptr ? job->getState() : ConvolutionDataManager::idle;
            prepared = (jobState == ConvolutionDataManager::ready || jobState == ConvolutionDataManager::working)
                    && job->getSampleName() == media.path;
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
