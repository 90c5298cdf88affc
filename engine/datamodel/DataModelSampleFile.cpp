/*
 * Sample-file path node: a DataModelString built with the type "samplefile".
 */
#include "DataModelSampleFile.h"

namespace tarvex
{
DataModelSampleFile::DataModelSampleFile (const juce::Identifier& tag, const juce::String& defaultPath)
    : DataModelString (tag, "samplefile", defaultPath)
{
}
} // namespace tarvex
