#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::tools
{
// Reads a regular file through a descriptor of its own (a duplicate of the one given), at its own
// position, so that the file read is the one that was opened, whatever its name leads to, and
// that several streams on one file do not move each other. A read that fails ends the stream as
// the file's end would, and nothing is read after it (bytes from a share that came back would not
// follow on from what was read).
class FileDescriptorInputStream final : public juce::InputStream
{
public:
    // Null (errno saying why) when the descriptor cannot be duplicated or its file's size read.
    static std::unique_ptr<FileDescriptorInputStream> open (int fileDescriptor);
    ~FileDescriptorInputStream() override;

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return readFailed || position >= length; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* destBuffer, int maxBytesToRead) override;

private:
    FileDescriptorInputStream (int ownDescriptor, juce::int64 size) : fd (ownDescriptor), length (size) {}

    const int fd;
    const juce::int64 length;
    juce::int64 position = 0;
    bool readFailed = false;

    JUCE_DECLARE_NON_COPYABLE (FileDescriptorInputStream)
};
} // namespace quorvane::tools
