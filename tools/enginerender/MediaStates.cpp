#include "MediaStates.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "catalogue/reverb/DataModelConvolutionDevice.h"
#include "datamodel/TarvexDataModel.h"
#include "units/generators/SynthDebugSampleDevice.h"
#include "runtime/OfflineWait.h"
#include "runtime/media/SampleDataCache.h"

#include "AudioInput.h"
#include "CommandLineText.h"

#include <optional>
#include <system_error>

namespace quorvane::enginerender
{
juce::String fileStateText (int state, const FileDetails& details)
{
    using namespace tarvex::SampleFileManager;
    switch (state)
    {
        case created: return "not examined";
        case queued: return "readable, not loaded yet";
        case loaded:
            return details.missingFrames > 0 ? "loaded, but it " + tools::shortfallText (details.missingFrames, details.statedFrames)
                                             : juce::String ("loaded");
        case fileMissing:
            return details.systemError != 0 ? "exists but cannot be read: " + juce::String (std::generic_category().message (details.systemError))
                                            : juce::String ("missing (or not a regular file)");
        case readFailed: return "a read of it failed: " + juce::String (std::generic_category().message (details.systemError));
        case unreachable: return "cannot be reached: " + juce::String (std::generic_category().message (details.systemError));
        case unreadable: return "unreadable";
        case openFailed: return "could not be opened again";
        case tooLong: return "longer than 60 s";
        case empty:
            if (details.statedFrames > 0)
                return "empty: it " + tools::shortfallText (details.statedFrames, details.statedFrames);
            if (details.statedFrames < 0) // a length its reader took for a negative number
                return "empty: its header's length is " + juce::String (details.statedFrames) + " samples";
            return "empty";
        case tooManyChannels: return "more than 2 channels";
        case outOfMemory: return "out of memory";
        default: return "state " + juce::String (state);
    }
}

namespace
{
    using namespace tarvex;

    // A read of a file under way this long is told as it stands (a render's end does not wait for
    // the file to be judged).
    constexpr juce::uint32 readToldAfterMs = 1000;

    juce::String answerText (const SampleFileManager::SampleEntry& entry)
    {
        return fileStateText (entry.getState(), { entry.systemError, entry.statedLength, entry.missingFrames });
    }

    // A file the engine asked for and had not had when the render ended (in real time, or offline
    // once a wait for it gave up): the output lacks it, and the line says what the sample cache
    // knows of it. A file being examined is waited for as an offline block would, unless a read
    // of it has not returned in readToldAfterMs; one the cache does not hold is not asked for;
    // one it has loaded is one the device had not taken up yet, as notTakenUp says.
    FileUse notHad (const juce::String& path, const char* notTakenUp)
    {
        using namespace SampleFileManager;
        auto* cache = SampleDataCache::getInstanceWithoutCreating();
        const auto entry = cache == nullptr ? nullptr : cache->find (path);
        if (entry == nullptr)
            return { "not examined", true };

        int expired = 0;
        OfflineWait::until ([&] { return entry->getState() != created || entry->getMsWithoutAnswer() >= readToldAfterMs; }, expired);

        const int state = entry->getState(); // before the details, which it publishes
        const auto access = entry->getAccessWatch()->getAccessUnderWay();
        const auto waited = access.ms / 1000u;
        // What has not returned: the file's finding (a name on its way, a link, its opening) or a read.
        const juce::String unreturned = access.step == FileAccessWatch::Step::find ? "a look-up of its name" : "a read of it";
        if (state == loaded)
            return { answerText (*entry) + "; " + notTakenUp, true };
        if (isFailure (state))
            return { answerText (*entry), true };
        if (access.ms >= SampleEntry::unansweredMs)
            return { "did not answer: " + unreturned + " has not returned in " + juce::String (waited) + " s", true };
        // An access under way for a while, that may still answer (a real-time render's end comes
        // before the file is judged).
        return { fileStateText (state) + (waited > 0 ? "; " + unreturned + " has not returned in " + juce::String (waited) + " s so far" : juce::String()),
                 true };
    }

    // What a Sample device's player asked for and was answered with (the cache may have forgotten
    // the file since: the player holds it), or, while it waits, the cache's state of the file.
    std::optional<FileUse> playerState (const SynthDebugSampleDevice& unit, const juce::String& path)
    {
        const auto& request = unit.getRequest();
        if (request.getName() != path)
            return std::nullopt;
        if (const auto answer = request.getAnswer())
            return FileUse { answerText (*answer), answer->getState() != SampleFileManager::loaded };
        return notHad (path, "the device had not taken it when the render ended");
    }

    std::optional<MediaState> mediaStateOf (const DataModelDeviceBase& device)
    {
        std::optional<FileUse> used;
        juce::String path;

        if (const auto* convolution = dynamic_cast<const DataModelConvolutionDevice*> (&device))
        {
            path = convolution->getSampleFile().getValueVar().toString();
            if (const auto* job = convolution->getJob(); job != nullptr && path.isNotEmpty())
                used = responseUse (*job, path);
        }
        else if (const auto* sample = dynamic_cast<const DataModelDebugSampleDevice*> (&device))
        {
            path = sample->getPath().getValueVar().toString();
            if (const auto* unit = dynamic_cast<const SynthDebugSampleDevice*> (sample->getRuntimeInstance (0)); unit != nullptr && path.isNotEmpty())
                used = playerState (*unit, path);
        }
        else
        {
            return std::nullopt;
        }

        MediaState media { device.getNameValue().getValueVar().toString(), device.getUuidValue().getUuid().toString(), path, "no file" };
        if (used)
        {
            media.state = used->state;
            media.lacking = used->lacking;
        }
        else if (path.isNotEmpty())
        {
            media.state = (bool) device.getOn().getValueVar() ? "not read: not played" : "not read: switched off";
        }
        return media;
    }
} // namespace

std::optional<FileUse> responseUse (const tarvex::ConvolutionDataManager::ConvolutionJob& job, const juce::String& path)
{
    using namespace tarvex;
    using namespace ConvolutionDataManager;
    if (job.getSampleName() != path)
        return std::nullopt;

    constexpr const char* notPrepared = "its response was not prepared when the render ended";
    const int state = job.getState(); // before the details, which it publishes
    const FileDetails details { 0, job.getFileStatedFrames(), job.getFileMissingFrames() };

    switch (state)
    {
        case ready:
            if (job.ranOutOfMemory())
                return FileUse { "loaded, but out of memory for the convolvers of a voice", true };
            return FileUse { fileStateText (SampleFileManager::loaded, details), false };
        case failed:
            if (job.ranOutOfMemory())
                return FileUse { fileStateText (SampleFileManager::outOfMemory), true };
            if (const int fileFailure = job.getFileFailure(); fileFailure != 0)
                return FileUse { fileStateText (fileFailure, { job.getFileSystemError(), details.statedFrames, details.missingFrames }), true };
            return FileUse { fileStateText (SampleFileManager::loaded, details) + "; no response could be prepared from it", true };
        case working: // the file has loaded (the cache may have let go of it since)
            return FileUse { fileStateText (SampleFileManager::loaded, details) + "; " + notPrepared, true };
        case requested:
            return notHad (path, notPrepared);
        default: // never asked
            return std::nullopt;
    }
}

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

void printMediaStates (const std::vector<MediaState>& states, std::ostream& out)
{
    for (const auto& media : states)
        out << "media:        " << tools::shownArgument (media.unitName).quoted() << " " << media.unitUuid << ": "
            << (media.path.isEmpty() ? juce::String() : tools::shownArgument (media.path) + ": ") << media.state << "\n";
}
} // namespace quorvane::enginerender
