#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace tarvex::test
{
// A fresh folder name under the temp directory. CTest runs tests as parallel processes, which
// would otherwise pick the same free name at once and delete each other's files: the process id
// keeps the names apart.
inline juce::File uniqueTestFolder (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getNonexistentChildFile (prefix + "-" + juce::String ((juce::int64) ::getpid()), "", false);
}
} // namespace tarvex::test
