#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::tools
{
// A buffered, seekable output stream onto an open file descriptor it does not own, so that a file
// with no name yet (see FileReplacement) can be written through the framework's writers. The first
// failed write is kept: every later write fails too, and getError() says why.
class FileDescriptorOutputStream final : public juce::OutputStream
{
public:
    explicit FileDescriptorOutputStream (int fileDescriptor);
    ~FileDescriptorOutputStream() override;

    // Hands what is buffered to the file (FileReplacement::commit puts it on the disk).
    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

    bool failed() const { return error.isNotEmpty(); }
    const juce::String& getError() const { return error; }

private:
    bool writeThrough (const char* data, size_t numBytes);
    bool writeBuffered();
    void fail (int errorNumber);

    const int fd;
    juce::HeapBlock<char> buffer;
    size_t buffered = 0;
    juce::int64 position = 0; // where the next byte goes, buffered bytes included
    juce::String error;
};
} // namespace quorvane::tools
