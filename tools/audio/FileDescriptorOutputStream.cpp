/*
 * Buffers writes in 64 KiB and hands them to the descriptor with write. position counts buffered
 * bytes as already written. The first errno seen becomes error, and from then on writeThrough
 * stops, so every later write, flush and seek reports failure.
 */
#include "FileDescriptorOutputStream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quorvane::tools
{
namespace
{
    constexpr size_t bufferSize = 1 << 16;
}

FileDescriptorOutputStream::FileDescriptorOutputStream (int fileDescriptor) : fd (fileDescriptor), buffer (bufferSize)
{
}

FileDescriptorOutputStream::~FileDescriptorOutputStream()
{
    // Anything still buffered is written here, and a failure is only kept in error.
    writeBuffered();
}

void FileDescriptorOutputStream::fail (int errorNumber)
{
    if (error.isEmpty())
        error = std::strerror (errorNumber);
}

bool FileDescriptorOutputStream::writeThrough (const char* data, size_t numBytes)
{
    for (size_t done = 0; done < numBytes && ! failed();)
    {
        const auto count = ::write (fd, data + done, numBytes - done);
        if (count >= 0)
            done += (size_t) count;
        else if (errno != EINTR)
            fail (errno);
    }
    return ! failed();
}

bool FileDescriptorOutputStream::writeBuffered()
{
    const auto count = std::exchange (buffered, 0);
    return writeThrough (buffer.get(), count);
}

void FileDescriptorOutputStream::flush()
{
    writeBuffered();
}

bool FileDescriptorOutputStream::setPosition (juce::int64 newPosition)
{
    // Seeking to where the stream already is neither flushes nor seeks.
    if (newPosition == position)
        return ! failed();
    if (! writeBuffered())
        return false;
    if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
    {
        fail (errno);
        return false;
    }
    position = newPosition;
    return true;
}

bool FileDescriptorOutputStream::write (const void* data, size_t numBytes)
{
    if (failed())
        return false;
    // For example, with 60000 bytes buffered and 10000 more to write, 70000 exceeds 65536, so the
    // 60000 go out first and the 10000 are buffered.
    if (buffered + numBytes > bufferSize && ! writeBuffered())
        return false;

    // A block of exactly 65536 with an empty buffer skips the flush above and goes straight
    // through.
    if (numBytes >= bufferSize)
    {
        // Large blocks go straight through: copying them into the buffer first gains nothing.
        writeThrough (static_cast<const char*> (data), numBytes);
    }
    else
    {
        std::memcpy (buffer.get() + buffered, data, numBytes);
        buffered += numBytes;
    }
    position += (juce::int64) numBytes;
    return ! failed();
}
} // namespace quorvane::tools
