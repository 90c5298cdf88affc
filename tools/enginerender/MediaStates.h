#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

namespace tarvex
{
class TarvexDataModel;
}

namespace quorvane::enginerender
{
// A file a device of the document plays (an IR Verb's "sfile", a Sample's "spath") and how the
// engine has fared with it: loaded, still waiting, did not answer (a read of it has not returned
// in SampleEntry::unansweredMs), or why it failed.
struct MediaState
{
    juce::String unitName;
    juce::String unitUuid;
    juce::String path;
    juce::String state;
};

// What the sample cache knows of a file besides its state.
struct FileDetails
{
    int systemError = 0;           // why a file that exists did not open, or a read of it failed: the system's error number
    juce::int64 statedFrames = 0;  // the length its header states
    juce::int64 missingFrames = 0; // of that, what a loaded file turned out not to hold
};

// How a media line tells a sample-cache state (SampleFileManager::SampleState), with the details.
juce::String fileStateText (int state, const FileDetails& details = {});

// One entry per such device, in grid order: what the engine used (the file a Sample device's
// player was answered with, an IR Verb's prepared response or why it failed), else what the
// sample cache knows of the file now. Nothing is read for it, and no file is asked for.
std::vector<MediaState> mediaStates (const tarvex::TarvexDataModel& document);

// One line per such device: name, uuid, path and state.
void printMediaStates (const tarvex::TarvexDataModel& document, std::ostream& out);
} // namespace quorvane::enginerender
