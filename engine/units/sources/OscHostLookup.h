#pragma once

#include <array>
#include <cstddef>
#include <memory>

struct addrinfo;

namespace tarvex
{
// One look-up of an OSC receiver's host name, under way. The framework's UDP socket is an IPv4
// one, and given an address it sends without looking anything up, so a host ends as an IPv4
// address in dotted text.
//
// Nothing here waits for a resolver: a look-up is started, then asked now and then whether it has
// finished, and destroying it abandons it at once, however long the resolver would still take.
class OscHostLookup
{
public:
    static constexpr size_t maxTextBytes = 128;
    using Text = std::array<char, maxTextBytes>; // NUL-terminated, UTF-8

    enum class Outcome
    {
        underWay,
        found,
        notFound
    };

    // Starts looking a host name up; nullptr when no look-up could be started (as good as not
    // found). A retry looks up again a name that was not found; it may wait behind first look-ups.
    // The module's sender thread holds one of these; tests give their own resolvers.
    using Start = std::unique_ptr<OscHostLookup> (*) (const char* host, bool retry);

    virtual ~OscHostLookup() = default;

    // Never waits. The first answer other than underWay ends the look-up; with found, address
    // then holds the host's first IPv4 address.
    virtual Outcome poll (Text& address) = 0;

    // Still waiting for a resolver to take it up: dropping it then costs the resolver nothing.
    virtual bool isQueued() const noexcept { return false; }

    // A host given as an IPv4 address; asks no resolver, so it never blocks. False for a name.
    static bool parseAddress (const char* host, Text& address) noexcept;

    // The first IPv4 address the hosts file gives a name (names compared regardless of case, as
    // the C library's "files" source does). Reads a local file and asks no name server.
    static constexpr const char* systemHostsFile = "/etc/hosts";
    static bool findInHostsFile (const char* host, Text& address, const char* hostsFile = systemHostsFile) noexcept;

    // An address, or a name of the hosts file: what the system's resolver answers at once, from
    // the hosts file first as it is configured almost everywhere ("hosts: files dns").
    static bool resolveLocally (const char* host, Text& address) noexcept
    {
        return parseAddress (host, address) || findInHostsFile (host, address);
    }

    // The first address of a resolver's answer (looked up for IPv4) in dotted text.
    static bool firstAddress (const addrinfo* found, Text& address) noexcept;
};
} // namespace tarvex
