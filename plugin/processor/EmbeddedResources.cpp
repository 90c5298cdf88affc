#include "EmbeddedResources.h"

#include "processor/EmbeddedFiles.h"

#include <cstdint>
#include <cstring>

namespace quorvane
{
namespace
{
    // h = h * 31 + c over the name's characters read as signed bytes, wrapping at 32 bits.
    constexpr std::uint32_t hashName (const char* name)
    {
        std::uint32_t h = 0;
        for (; *name != 0; ++name)
            h = h * 31u + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (*name)));
        return h;
    }
} // namespace

const char* findEmbeddedResource (const char* name, int& numBytes)
{
    numBytes = 0;
    if (name == nullptr || *name == 0)
        return nullptr;

    const auto hash = hashName (name);
    for (const auto* resource : embedded::all)
    {
        // The hash picks the file; the name must match too, so that a different name whose hash
        // happens to collide finds nothing rather than somebody else's data.
        if (hashName (resource->name) == hash && std::strcmp (resource->name, name) == 0)
        {
            numBytes = resource->size;
            return resource->data;
        }
    }
    return nullptr;
}

std::span<const EmbeddedResource* const> getEmbeddedResources()
{
    return embedded::all;
}
} // namespace quorvane
