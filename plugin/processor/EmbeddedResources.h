#pragma once

#include <span>

namespace quorvane
{
/** One file compiled into the module. Images and typefaces are their PNG and TrueType files byte
    for byte; the mode documents are in the binary XML form: "VC2!", the text's length n as
    32-bit little-endian, the XML text on one line, one zero byte (n + 9 bytes in all).

    Each file is also reachable directly as quorvane::embedded::<name> ("processor/EmbeddedFiles.h").
*/
struct EmbeddedResource
{
    const char* name; // e.g. "green15_png"
    const char* data;
    int size;         // in bytes
};

/** The data of the embedded file called name and its size in numBytes; null and numBytes = 0 for
    a null or empty name and for a name that matches no file. Names are case-sensitive.
*/
const char* findEmbeddedResource (const char* name, int& numBytes);

/** Every embedded file. */
std::span<const EmbeddedResource* const> getEmbeddedResources();
} // namespace quorvane
