#include "ProbeRecording.h"

namespace quorvane::enginerender
{
ProbeRecording::ProbeRecording (const tarvex::DataModelUnitBase& source, int capacity, const tools::OutputPath& f)
    : probe (std::make_unique<tarvex::ModSourceProbe> (source, capacity)), file (f),
      // A probe file's length depends on the values' texts: there is no size to check up front.
      replacement (tools::FileReplacement::create (f, 0, openError))
{
    if (replacement == nullptr)
        return;
    stream = replacement->createStream();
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
    auto why = stream->getError();
    const auto ok = ! stream->failed();
    stream.reset();
    if (ok && replacement->commit (why))
        return true;
    error = "cannot write " + file.getName() + (why.isNotEmpty() ? ": " + why : juce::String());
    return false;
}
} // namespace quorvane::enginerender
