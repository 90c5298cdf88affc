#include "SampleFileWork.h"

#include "RegularFileInputStream.h"

#include <cxxabi.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tarvex::SampleFileManager
{
namespace
{
    struct ResolvedStream
    {
        std::unique_ptr<juce::InputStream> stream;
        bool isRwav = false;
        juce::String fileName;
        int openError = 0;     // no stream from a file that exists: why it did not open
        int wayError = 0;      // no file, for its name may not be followed to it: why
        FileIdentity identity; // of the file opened
        FileAccessWatch::Place place = FileAccessWatch::unknownPlace; // where it lies, or where the walk stopped
        bool stopped = false;  // before a file system to avoid
    };

    bool isRooted (const juce::String& name)
    {
        return juce::File::isAbsolutePath (name) || name.startsWithChar ('/') || name.startsWithChar ('~') || name.startsWithChar ('\\')
            || (name.length() > 1 && name[1] == ':');
    }

    // The home folder a name starting with "~" puts in, as the shell puts it in: for "~" alone or
    // "~/...", $HOME, else the user's own from the user database; for "~user", that user's. None
    // for a user the system does not know: the name is then one of the working folder.
    std::optional<std::string> homeFolder (const std::string& user)
    {
        if (user.empty())
            if (const char* home = std::getenv ("HOME"))
                return std::string (home);

        passwd entry {};
        passwd* found = nullptr;
        std::vector<char> buffer (16384);
        const auto known = user.empty() ? ::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found)
                                        : ::getpwnam_r (user.c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (known != 0 || found == nullptr)
            return std::nullopt;
        return std::string (entry.pw_dir);
    }

    // The path a rooted name is found by (see SampleFileSources): the name itself, a home folder's
    // "~" or "~user" put in. Never tidied as text: the walk takes ".." where it stands, as the
    // kernel does (past a link, from where the link led; after a missing name or a file, not at all).
    std::string pathOf (const juce::String& name)
    {
        const auto path = name.toStdString();
        if (path.empty() || path.front() != '~')
            return path;
        const auto slash = std::min (path.find ('/'), path.size());
        const auto home = homeFolder (path.substr (1, slash - 1));
        return home ? *home + path.substr (slash) : path;
    }

    bool hasRwavExtension (const std::string& path)
    {
        return juce::File::createFileWithoutCheckingPath (juce::String::fromUTF8 (path.data(), (int) path.size())).hasFileExtension (".rwav");
    }

    ResolvedStream resolvePath (const juce::String& name, const SampleFileSources& sources, const FileSystemPlaces& avoid)
    {
        // Finding the file is one access from its start to the opening, each step timed at the file
        // system it touches (FilePathWalk), so that no call on the way escapes the watch: a home
        // folder's look-up (a directory service may hang), a name, a link, a status.
        const FileAccessWatch::Access finding (FileAccessWatch::unknownPlace, FileAccessWatch::Step::find);
        ResolvedStream result;

        if (isRooted (name))
        {
            result.fileName = name.fromLastOccurrenceOf ("\\", false, false);
            auto path = pathOf (name);
            auto opened = openRegularFileAt (path, avoid);

            // Only regular files count: anything else (a FIFO, a device, a directory) is missing,
            // and is looked for in the search folders, a later folder's file before an earlier's.
            const auto isFound = [] (const OpenedFile& file) { return file.stream != nullptr || file.openError != 0 || file.stopped; };
            for (int i = sources.searchFolders.size(); --i >= 0 && ! isFound (opened);)
            {
                const auto& folder = sources.searchFolders[i];
                auto candidatePath = pathOf (juce::File::isAbsolutePath (result.fileName) ? result.fileName : folder + "/" + result.fileName);
                if (auto candidate = openRegularFileAt (candidatePath, avoid); isFound (candidate))
                {
                    path = std::move (candidatePath);
                    opened = std::move (candidate);
                }
            }

            result.openError = opened.openError;
            result.wayError = opened.wayError;
            result.identity = opened.identity;
            result.place = opened.place;
            result.stopped = opened.stopped;
            if (opened.stream != nullptr)
            {
                result.isRwav = hasRwavExtension (path);
                result.stream = std::move (opened.stream);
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

    // Where the file was found, or the walk to it stopped: the loader's guide to its next access.
    void notePlace (SampleEntry& entry, const ResolvedStream& resolved)
    {
        if (resolved.place != FileAccessWatch::unknownPlace)
            entry.setPlace (resolved.place);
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

    void examine (SampleEntry& entry, const SampleFileWork& work, juce::AudioFormatManager& formats)
    {
        auto resolved = resolvePath (entry.name, work.sources, work.avoid);
        notePlace (entry, resolved);
        if (resolved.stopped)
            return;

        // Asked for anew, a file read before and unchanged since is not read again: the entry
        // read before answers.
        if (entry.checkAgainstEarlier (resolved.identity))
            return;

        entry.length = 0;
        entry.numChannels = 0;
        entry.fileName = resolved.fileName;
        entry.identity = resolved.identity;

        if (resolved.stream == nullptr)
        {
            const bool unfollowed = resolved.wayError != 0;
            entry.systemError = unfollowed ? resolved.wayError : resolved.openError;
            conclude (entry, unfollowed ? unreachable : fileMissing);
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

    void decode (SampleEntry& entry, const SampleFileWork& work, juce::AudioFormatManager& formats, const std::function<bool()>& shouldStop)
    {
        auto resolved = resolvePath (entry.name, work.sources, work.avoid);
        notePlace (entry, resolved);
        if (resolved.stopped)
            return;

        entry.progress = 0.0f;
        entry.identity = resolved.identity;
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
            examine (*entry, *this, formats);
        else
            decode (*entry, *this, formats, shouldStop);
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
