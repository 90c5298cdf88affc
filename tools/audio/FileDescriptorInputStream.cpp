/*
 * An input stream over a duplicated descriptor, with the file's size taken once on opening. Reads
 * use pread at the stream's own position, because a duplicate shares its file offset with the
 * original descriptor.
 */
#include "FileDescriptorInputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvane::tools
{
std::unique_ptr<FileDescriptorInputStream> FileDescriptorInputStream::open (int fileDescriptor)
{
    const auto own = ::fcntl (fileDescriptor, F_DUPFD_CLOEXEC, 0);
    struct stat status {};
    if (own < 0 || ::fstat (own, &status) != 0)
    {
        const auto error = errno;
        if (own >= 0)
            ::close (own);
        // close may change errno, so the reason from fcntl or fstat is put back.
        errno = error;
        return nullptr;
    }
    return std::unique_ptr<FileDescriptorInputStream> (new FileDescriptorInputStream (own, (juce::int64) status.st_size));
}

FileDescriptorInputStream::~FileDescriptorInputStream()
{
    ::close (fd);
}

bool FileDescriptorInputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0)
        return false;
    position = newPosition;
    return true;
}

int FileDescriptorInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (readFailed)
        return 0;
    auto* dest = static_cast<char*> (destBuffer);
    int done = 0;
    while (done < maxBytesToRead)
    {
        // pread repeats until the request is met. EINTR retries, 0 stops at the file's end, and an
        // error ends the stream for good.
        const auto got = ::pread (fd, dest + done, (size_t) (maxBytesToRead - done), (off_t) (position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            readFailed = true;
        if (got <= 0)
            break;
        done += (int) got;
    }
    position += done;
    return done;
}
} // namespace quorvane::tools
