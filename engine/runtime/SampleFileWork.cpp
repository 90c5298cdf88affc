#include "SampleFileWork.h"

#include "RegularFileInputStream.h"

#include <cxxabi.h>

namespace tarvex::SampleFileManager
{
namespace
{
    struct ResolvedStream
    {
        std::unique_ptr<juce::InputStream> stream;
        bool isRwav = false;
        juce::String fileName;
        int openError = 0; // no stream from a file that exists: why it did not open
    };

    ResolvedStream resolvePath (const juce::String& name, const SampleFileSources& sources)
    {
        ResolvedStream result;

        const bool rooted = juce::File::isAbsolutePath (name) || name.startsWithChar ('/') || name.startsWithChar ('~')
                         || name.startsWithChar ('\\') || (name.length() > 1 && name[1] == ':');

        if (rooted)
        {
            auto path = juce::File::getCurrentWorkingDirectory().getChildFile (name);
            result.fileName = name.fromLastOccurrenceOf ("\\", false, false);

            // Only regular files count: anything else (a FIFO, a device, a directory) is missing.
            if (! isRegularFile (path))
            {
                for (const auto& folder : sources.searchFolders)
                    if (const auto candidate = juce::File (folder).getChildFile (result.fileName); isRegularFile (candidate))
                        path = candidate;
            }

            if (auto stream = openRegularFile (path, result.openError))
            {
                result.isRwav = path.hasFileExtension (".rwav");
                result.stream = std::move (stream);
            }
        }
        else if (sources.archive != nullptr)
        {
            if (const auto index = sources.archive->getIndexOfFileName (name); index >= 0)
            {
                result.fileName = name.fromLastOccurrenceOf ("/", false, false);
                result.stream.reset (sources.archive->createStreamForEntry (index));
            }
        }

        return result;
    }

    // Whether an access of the file failed on the way: the file was then not read as it is,
    // whatever the readers made of what they had, and the entry fails with why.
    bool failedAccess (SampleEntry& entry)
    {
        const int error = entry.getAccessWatch()->takeFailure();
        if (error == 0)
            return false;
        entry.systemError = error;
        entry.setState (readFailed);
        return true;
    }

    void conclude (SampleEntry& entry, int state)
    {
        if (! failedAccess (entry))
            entry.setState (state);
    }

    void examine (SampleEntry& entry, const SampleFileSources& sources, juce::AudioFormatManager& formats)
    {
        entry.length = 0;
        entry.numChannels = 0;

        auto resolved = resolvePath (entry.name, sources);
        entry.fileName = resolved.fileName;

        if (resolved.stream == nullptr)
        {
            entry.systemError = resolved.openError;
            conclude (entry, fileMissing);
            return;
        }

        int state = queued;
        auto reader = createSampleReader (formats, std::move (resolved.stream), resolved.isRwav, entry.points, entry.dataOffset, state);
        if (reader != nullptr)
        {
            SampleProperties properties;
            state = examineReader (*reader, properties);
            entry.statedLength = properties.statedLength; // also for a file refused for what it states
            if (state == queued)
                entry.setProperties (properties);
        }

        conclude (entry, state);
    }

    void decode (SampleEntry& entry, const SampleFileSources& sources, juce::AudioFormatManager& formats,
                 const std::function<bool()>& shouldStop)
    {
        entry.progress = 0.0f;

        auto resolved = resolvePath (entry.name, sources);
        if (resolved.stream == nullptr)
        {
            conclude (entry, openFailed);
            return;
        }

        int state = queued;
        RwavPoints points = entry.points;
        juce::int64 dataOffset = 0;
        auto reader = createSampleReader (formats, std::move (resolved.stream), resolved.isRwav, points, dataOffset, state);
        if (reader == nullptr)
        {
            // The file changed since it was examined: it no longer opens as it did.
            conclude (entry, openFailed);
            return;
        }

        SampleProperties properties;
        if (state = examineReader (*reader, properties); state != queued)
        {
            entry.statedLength = properties.statedLength;
            conclude (entry, state);
            return;
        }

        entry.setProperties (properties);

        AlignedAudioBuffer audio;
        juce::int64 missingFrames = 0;
        const bool complete = decodeSample (*reader, properties, audio, [&] (float progress) {
            entry.progress = progress;
            return ! shouldStop() && entry.getState() == queued;
        }, missingFrames);

        if (! complete)
            return;

        // What was read before a failure is not kept: the file is read whole, or not at all.
        if (failedAccess (entry))
            return;

        entry.missingFrames = missingFrames;
        entry.audio = std::move (audio);
        entry.overview.clear();
        buildSampleOverview (entry.audio, entry.length, entry.overview);
        entry.setState (loaded);
    }
} // namespace

void SampleFileWork::run (juce::AudioFormatManager& formats, const std::function<bool()>& shouldStop) const
{
    const FileAccessWatch::Timing timed (*entry->getAccessWatch());
    entry->getAccessWatch()->takeFailure(); // one kept by work that was stopped or threw

    try
    {
        if (kind == Kind::examine)
            examine (*entry, sources, formats);
        else
            decode (*entry, sources, formats, shouldStop);
    }
    catch (const std::bad_alloc&)
    {
        // What was read or decoded so far went with the unwinding.
        entry->setState (outOfMemory);
    }
    catch (const abi::__forced_unwind&)
    {
        throw; // a cancelled thread must unwind
    }
    catch (...)
    {
        // Left queued, the file would be worked on again at every pass, and fail again.
        entry->setState (unreadable);
    }
}
} // namespace tarvex::SampleFileManager
