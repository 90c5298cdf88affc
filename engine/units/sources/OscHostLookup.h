#pragma once

#include <array>
#include <cstddef>

namespace tarvex
{
// Receiver hosts of the OSC senders as IPv4 addresses in dotted text: the framework's UDP socket
// is an IPv4 one, and given an address it sends without looking anything up.
struct OscHostLookup
{
    static constexpr size_t maxTextBytes = 128;
    using Text = std::array<char, maxTextBytes>; // NUL-terminated, UTF-8

    // A host given as an IPv4 address; asks no resolver, so it never blocks. False for a name.
    static bool parseAddress (const char* host, Text& address) noexcept;

    // The first IPv4 address of a host name (or address). Takes as long as the system's resolver
    // does: never call it where waiting matters.
    static bool lookUp (const char* host, Text& address);
};
} // namespace tarvex
