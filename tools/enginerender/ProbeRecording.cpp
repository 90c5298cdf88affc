#include "ProbeRecording.h"

namespace quorvane::enginerender
{
ProbeRecording::ProbeRecording (const tarvex::DataModelUnitBase& source, int capacity, const juce::File& f)
    : probe (std::make_unique<tarvex::ModSourceProbe> (source, capacity)), file (f),
      replacement (std::make_unique<tools::FileReplacement> (f)), stream (std::make_unique<juce::FileOutputStream> (replacement->getFile()))
{
    *stream << "sample,seconds,value\n";
}

void ProbeRecording::append (int count, bool played, double engineRate)
{
    for (int i = 0; i < count; ++i, ++rows)
        *stream << juce::String (rows) << "," << juce::String ((double) rows / engineRate, 7) << ","
                << juce::String (played ? probe->getValues()[i] : 0.0f, 7) << "\n";
}

bool ProbeRecording::finish (juce::String& error)
{
    stream->flush();
    auto why = stream->getStatus().getErrorMessage();
    const auto ok = stream->getStatus().wasOk();
    stream.reset();
    if (ok && replacement->commit (why))
        return true;
    error = "cannot write " + file.getFullPathName() + (why.isNotEmpty() ? ": " + why : juce::String());
    return false;
}
} // namespace quorvane::enginerender
