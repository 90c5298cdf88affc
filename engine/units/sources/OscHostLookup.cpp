/*
 * Answers a host without waiting on a name server: numeric IPv4 text is parsed directly, otherwise
 * the hosts file is scanned line by line for the name, and a resolver's answer list is turned into
 * dotted text; each result is written into a fixed Text buffer, and false means no IPv4 address
 * was written.
 */
#include "OscHostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvex
{
bool OscHostLookup::parseAddress (const char* host, Text& address) noexcept
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    // AI_NUMERICHOST makes getaddrinfo only parse the text and never query a resolver; with
    // AF_INET an IPv6 literal fails here as well.
    hints.ai_flags = AI_NUMERICHOST;

    addrinfo* found = nullptr;
    if (host[0] == '\0' || getaddrinfo (host, nullptr, &hints, &found) != 0)
        return false;

    const bool written = firstAddress (found, address);
    freeaddrinfo (found);
    return written;
}

bool OscHostLookup::findInHostsFile (const char* host, Text& address, const char* hostsFile) noexcept
{
    if (host[0] == '\0')
        return false;

    auto* const file = std::fopen (hostsFile, "re");
    if (file == nullptr)
        return false;

    // A line: an address, then its names and aliases, blank-separated; "#" starts a comment.
    // Lines of other families (IPv6) are passed over, as for an IPv4 look-up.
    char* line = nullptr;
    size_t capacity = 0;
    bool found = false;
    constexpr const char* blanks = " \t\r\n";

    while (! found && getline (&line, &capacity, file) >= 0)
    {
        // Cutting the line at its first "#" drops the comment; a blank or comment-only line then
        // gives no address token and is skipped.
        line[std::strcspn (line, "#")] = '\0';

        char* rest = nullptr;
        const char* const lineAddress = strtok_r (line, blanks, &rest);
        if (lineAddress == nullptr)
            continue;

        for (const char* name = strtok_r (nullptr, blanks, &rest); name != nullptr; name = strtok_r (nullptr, blanks, &rest))
        {
            if (strcasecmp (name, host) == 0)
            {
                // The first line naming the host settles the search only if its address parses as
                // IPv4; an IPv6 line leaves found false, so the scan goes on to later lines.
                found = parseAddress (lineAddress, address);
                break;
            }
        }
    }

    std::free (line);
    std::fclose (file);
    return found;
}

bool OscHostLookup::firstAddress (const addrinfo* found, Text& address) noexcept
{
    if (found == nullptr || found->ai_family != AF_INET)
        return false;

    const auto* ipv4 = reinterpret_cast<const sockaddr_in*> (found->ai_addr);
    return inet_ntop (AF_INET, &ipv4->sin_addr, address.data(), (socklen_t) address.size()) != nullptr;
}
} // namespace tarvex
