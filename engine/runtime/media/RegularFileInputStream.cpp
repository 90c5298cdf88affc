#include "RegularFileInputStream.h"

#include "FileAccessWatch.h"

#include <cerrno>

namespace tarvex
{
using FileAccessHooks::accessing;
} // namespace tarvex

#if JUCE_WINDOWS

namespace tarvex
{
// Windows keeps no FIFOs among files, and opening a pipe or device there does not wait for a writer:
// the framework's own stream serves, each of its accesses timed.
namespace
{
    class WatchedFileInputStream final : public juce::InputStream
    {
    public:
        explicit WatchedFileInputStream (const juce::File& file) : stream (std::make_unique<juce::FileInputStream> (file)) {}
        ~WatchedFileInputStream() override { const FileAccessWatch::Access closing; stream.reset(); }

        bool openedOk() const { return stream->openedOk(); }
        juce::int64 getTotalLength() override { return stream->getTotalLength(); }
        bool isExhausted() override { return stream->isExhausted(); }
        juce::int64 getPosition() override { return stream->getPosition(); }

        bool setPosition (juce::int64 newPosition) override
        {
            const FileAccessWatch::Access seeking;
            return stream->setPosition (newPosition);
        }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            const FileAccessWatch::Access reading;
            accessing (stream->getFile(), FileAccess::read);
            return stream->read (destBuffer, maxBytesToRead);
        }

    private:
        std::unique_ptr<juce::FileInputStream> stream;
    };
} // namespace

bool isRegularFile (const juce::File& file)
{
    const FileAccessWatch::Access looking (FileAccessWatch::unknownPlace, FileAccessWatch::Step::find);
    return file.existsAsFile();
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, int& openError)
{
    const FileAccessWatch::Access opening (FileAccessWatch::unknownPlace, FileAccessWatch::Step::find);
    openError = 0;
    accessing (file, FileAccess::open);
    if (! isRegularFile (file))
        return nullptr;

    auto stream = std::make_unique<WatchedFileInputStream> (file);
    if (stream->openedOk())
        return stream;

    openError = EACCES;
    return nullptr;
}

OpenedFile openRegularFileAt (const std::string& path, const FileSystemPlaces&)
{
    OpenedFile opened;
    const juce::File file (juce::String::fromUTF8 (path.data(), (int) path.size()));
    opened.stream = openRegularFile (juce::File::isAbsolutePath (file.getFullPathName()) ? file : juce::File::getCurrentWorkingDirectory().getChildFile (path), opened.openError);
    return opened;
}
} // namespace tarvex

#else

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex
{
namespace
{
    // Reads an opened regular file through its descriptor, which it owns.
    class RegularFileInputStream final : public juce::InputStream
    {
    public:
        RegularFileInputStream (const juce::File& source, int descriptor, juce::int64 size, FileAccessWatch::Place where = FileAccessWatch::unknownPlace)
            : file (source), fd (descriptor), length (size), place (where)
        {
        }

        ~RegularFileInputStream() override
        {
            const FileAccessWatch::Access closing (place);
            ::close (fd);
        }

        juce::int64 getTotalLength() override { return length; }
        bool isExhausted() override { return readFailed || position >= length; }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            const FileAccessWatch::Access seeking (place);
            if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
            {
                seeking.failed (errno);
                return false;
            }
            position = newPosition;
            return true;
        }

        // A read that fails (a share that dropped) ends the stream as its end would, for the
        // readers above; the failure is kept on the thread's FileAccessWatch, so that the file is
        // not taken for one that ends there. Nothing is read after it: bytes from a share that
        // came back would not follow on from what was read.
        int read (void* destBuffer, int maxBytesToRead) override
        {
            if (readFailed)
                return 0;

            const FileAccessWatch::Access reading (place);
            accessing (file, FileAccess::read);
            auto* dest = static_cast<char*> (destBuffer);
            int done = 0;
            while (done < maxBytesToRead)
            {
                const auto got = ::read (fd, dest + done, (size_t) (maxBytesToRead - done));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                {
                    readFailed = true;
                    reading.failed (errno);
                }
                if (got <= 0)
                    break;
                done += (int) got;
            }
            position += done;
            return done;
        }

    private:
        const juce::File file;
        const int fd;
        const juce::int64 length;
        const FileAccessWatch::Place place; // the file system the file lies on
        juce::int64 position = 0;
        bool readFailed = false;

        JUCE_DECLARE_NON_COPYABLE (RegularFileInputStream)
    };
} // namespace

bool isRegularFile (const juce::File& file)
{
    const FileAccessWatch::Access looking (FileAccessWatch::unknownPlace, FileAccessWatch::Step::find);
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, int& openError)
{
    const FileAccessWatch::Access opening (FileAccessWatch::unknownPlace, FileAccessWatch::Step::find);
    openError = 0;
    accessing (file, FileAccess::open);
    if (! isRegularFile (file))
        return nullptr;

    // Without O_NONBLOCK a FIFO put in the file's place after the check would hold this open until
    // a writer comes; with it the open returns at once and the status of what was opened decides.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        openError = errno;
        return nullptr;
    }

    struct stat info {};
    const int flags = ::fcntl (fd, F_GETFL);
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || flags < 0 || ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close (fd);
        return nullptr;
    }

    return std::make_unique<RegularFileInputStream> (file, fd, (juce::int64) info.st_size);
}

OpenedFile openRegularFileAt (const std::string& path, const FileSystemPlaces& avoid)
{
    OpenedFile opened;
    const FilePathWalk walk (path, avoid);
    opened.place = walk.getPlace();
    opened.stopped = walk.getOutcome() == FilePathWalk::Outcome::stopped;
    // A folder on the way that may not be searched, or a link that may not be followed (past 40, or
    // in a shared folder), is told from a name that leads nowhere, as `cat` tells them apart.
    if (const auto error = walk.getError(); walk.getOutcome() == FilePathWalk::Outcome::missing && (error == EACCES || error == ELOOP))
        opened.wayError = error;
    if (walk.getOutcome() != FilePathWalk::Outcome::found || ! S_ISREG (walk.getStatus().st_mode))
        return opened;

    // Mounted on its name, a file lies on a file system other than its folder's.
    if (std::find (avoid.begin(), avoid.end(), opened.place) != avoid.end())
    {
        opened.stopped = true;
        return opened;
    }

    // Opened from the folder it was found in, by the name it was found by, not followed should a
    // link have taken its place meanwhile; without waiting should a FIFO have, and kept only if it
    // is what was found.
    const FileAccessWatch::Access opening (opened.place, FileAccessWatch::Step::find);
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (walk.isNameFollowedByKernel() ? 0 : O_NOFOLLOW);
    const int fd = ::openat (walk.getFolder(), walk.getName().c_str(), flags);
    if (fd < 0)
    {
        opened.openError = errno == ELOOP ? 0 : errno; // a link put in its place
        return opened;
    }

    struct stat info {};
    const int status = ::fcntl (fd, F_GETFL);
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_dev != walk.getStatus().st_dev || info.st_ino != walk.getStatus().st_ino
        || status < 0 || ::fcntl (fd, F_SETFL, status & ~O_NONBLOCK) != 0)
    {
        ::close (fd);
        return opened;
    }

    opened.identity = { (juce::uint64) info.st_dev,       (juce::uint64) info.st_ino,        (juce::int64) info.st_size,
                        (juce::int64) info.st_mtim.tv_sec, (juce::int64) info.st_mtim.tv_nsec, (juce::int64) info.st_ctim.tv_sec,
                        (juce::int64) info.st_ctim.tv_nsec };
    const auto named = FileAccessHooks::areSet() ? FileAccessHooks::fileOf (walk.getWalked()) : juce::File();
    opened.stream = std::make_unique<RegularFileInputStream> (named, fd, (juce::int64) info.st_size, opened.place);
    return opened;
}
} // namespace tarvex

#endif

namespace tarvex
{
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file)
{
    int openError = 0;
    return openRegularFile (file, openError);
}
} // namespace tarvex
