#pragma once

#include "FileReplacement.h"

#include "runtime/ModSourceProbe.h"

#include <memory>

namespace quorvane::enginerender
{
// One probed source, its values written as they come into a CSV file, one row per engine-rate
// sample ("sample,seconds,value"), so that memory does not grow with the render's length. The file
// replaces its target only when commit() follows a complete() that wrote it whole (see
// tools::FileReplacement).
class ProbeRecording
{
public:
    ProbeRecording (const tarvex::DataModelUnitBase& source, int capacity, const tools::OutputPath& file);

    tarvex::ModSourceProbe& getProbe() { return *probe; }
    const tarvex::DataModelUnitBase& getSource() const { return probe->getSource(); }
    const tools::OutputPath& getFile() const { return file; }
    juce::String describe() const { return replacement != nullptr ? replacement->describe() : file.getName(); } // as the summary names it
    bool isOpen() const { return replacement != nullptr; }
    const juce::String& getOpenError() const { return openError; } // why it is not open

    // Appends count values at the engine rate: the probe's first ones, or 0 for a block the engine
    // did not play (silenced while building), which holds the source at 0.
    void append (int count, bool played, double engineRate);

    // Writes out what is left, without putting the file in its target's place: false with the
    // reason in error when any of it could not be written.
    bool complete (juce::String& error);

    // Puts the completed file in its target's place; false with the reason in error.
    bool commit (juce::String& error);

private:
    std::unique_ptr<tarvex::ModSourceProbe> probe;
    tools::OutputPath file;
    juce::String openError; // before the replacement, which fills it in
    std::unique_ptr<tools::FileReplacement> replacement;
    std::unique_ptr<tools::FileDescriptorOutputStream> stream;
    juce::String failureText (const juce::String& why) const;

    juce::int64 rows = 0;
    bool failed = false;
};
} // namespace quorvane::enginerender
