/*
 * Records one modulation source's values as CSV rows through a file replacement. The constructor
 * creates the replacement and writes the header, and append adds a row per sample. complete
 * flushes and closes the stream, and commit completes and then puts the file in place. A failure's
 * text says whether an earlier file at the target is kept.
 */
#include "ProbeRecording.h"

namespace quorvane::enginerender
{
ProbeRecording::ProbeRecording (const tarvex::DataModelUnitBase& source, int capacity, const tools::OutputPath& f)
    : probe (std::make_unique<tarvex::ModSourceProbe> (source, capacity)), file (f),
      // A probe file's length depends on the values' texts: there is no size to check up front.
      replacement (tools::FileReplacement::create (f, 0, openError))
{
    // When create fails, openError holds why and no stream is made.
    if (replacement == nullptr)
        return;
    stream = replacement->createStream();
    *stream << "sample,seconds,value\n";
}

void ProbeRecording::append (int count, bool played, double engineRate)
{
    // rows carries on across calls, so the sample numbers and times run on from block to block; at
    // 48000 Hz, row 48000 is at 1 second.
    for (int i = 0; i < count; ++i, ++rows)
        *stream << juce::String (rows) << "," << juce::String ((double) rows / engineRate, 7) << ","
                << juce::String (played ? probe->getValues()[i] : 0.0f, 7) << "\n";
}

bool ProbeRecording::complete (juce::String& error)
{
    // After the first call the stream is gone and the earlier result is returned, so commit's own
    // call to complete adds no work.
    if (stream == nullptr) // completed already
        return ! failed;
    stream->flush();
    // The error and the failed state are read before the stream is released.
    const auto why = stream->getError();
    failed = stream->failed();
    stream.reset();
    if (failed)
        error = failureText (why);
    return ! failed;
}

bool ProbeRecording::commit (juce::String& error)
{
    juce::String why;
    // A failed complete has already filled error.
    if (! complete (error))
        return false;
    if (replacement->commit (why))
        return true;
    error = failureText (why);
    return false;
}

juce::String ProbeRecording::failureText (const juce::String& why) const
{
    return "cannot write " + file.getName() + (why.isNotEmpty() ? ": " + why : juce::String())
         + (replacement->replacesAFile() ? " (any earlier file there is left as it was)" : " (none of it is left behind)");
}
} // namespace quorvane::enginerender
