#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>
#include <vector>

namespace tarvex
{
class TarvexDataModel;
}

namespace tarvex::ConvolutionDataManager
{
class ConvolutionJob;
}

namespace quorvane::enginerender
{
// A file a device of the document plays (an IR Verb's "sfile", a Sample's "spath") and how the
// engine has fared with it: loaded, still waiting (or loaded, but not yet taken up by the device),
// did not answer (a read of it, or a look-up of its name, has not returned in
// SampleEntry::unansweredMs), why it failed, or that the engine did not ask for it (the device is
// switched off, or has not played).
struct MediaState
{
    juce::String unitName;
    juce::String unitUuid;
    juce::String path;
    juce::String state;
    bool lacking = false; // the engine asked for the file and has not had it (yet): the output lacks it
};

// What the sample cache knows of a file besides its state.
struct FileDetails
{
    int systemError = 0;           // why a file that exists did not open, could not be reached, or a read of it failed: the system's error number
    juce::int64 statedFrames = 0;  // the length its header states
    juce::int64 missingFrames = 0; // of that, what a loaded file turned out not to hold
};

// How a media line tells a sample-cache state (SampleFileManager::SampleState), with the details.
juce::String fileStateText (int state, const FileDetails& details = {});

// What the engine had of a file it asked for: the media line's state, and whether the output
// lacks the file, both from one look at the engine's answer.
struct FileUse
{
    juce::String state;
    bool lacking = false;
};

// An IR Verb's file, as its job tells it (the response outlives the cache's entry of the file):
// the output lacks the file until the job's response is ready, however the file fared, and the
// line then says what the job or, while the job waits for the file, the sample cache knows of it.
// None when the job has not been asked for path.
std::optional<FileUse> responseUse (const tarvex::ConvolutionDataManager::ConvolutionJob& job, const juce::String& path);

// One entry per such device, in grid order: what this engine used (the file its Sample device's
// player was answered with, its IR Verb's prepared response or why it failed), else, for a file it
// has asked for and is still waiting for, what the sample cache knows of the file now. Nothing is
// read for it, and no file is asked for.
std::vector<MediaState> mediaStates (const tarvex::TarvexDataModel& document);

// One line per such device: name, uuid, path and state.
void printMediaStates (const std::vector<MediaState>& states, std::ostream& out);
} // namespace quorvane::enginerender
