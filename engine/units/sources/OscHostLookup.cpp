#include "OscHostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tarvex
{
bool OscHostLookup::parseAddress (const char* host, Text& address) noexcept
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST;

    addrinfo* found = nullptr;
    if (host[0] == '\0' || getaddrinfo (host, nullptr, &hints, &found) != 0)
        return false;

    const bool written = firstAddress (found, address);
    freeaddrinfo (found);
    return written;
}

bool OscHostLookup::firstAddress (const addrinfo* found, Text& address) noexcept
{
    if (found == nullptr || found->ai_family != AF_INET)
        return false;

    const auto* ipv4 = reinterpret_cast<const sockaddr_in*> (found->ai_addr);
    return inet_ntop (AF_INET, &ipv4->sin_addr, address.data(), (socklen_t) address.size()) != nullptr;
}
} // namespace tarvex
