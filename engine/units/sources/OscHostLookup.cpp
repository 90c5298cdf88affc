#include "OscHostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tarvex
{
namespace
{
bool firstIPv4Address (const char* host, int flags, OscHostLookup::Text& address)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = flags;

    addrinfo* found = nullptr;
    if (host[0] == '\0' || getaddrinfo (host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;

    const auto* ipv4 = reinterpret_cast<const sockaddr_in*> (found->ai_addr);
    const bool written = inet_ntop (AF_INET, &ipv4->sin_addr, address.data(), (socklen_t) address.size()) != nullptr;
    freeaddrinfo (found);
    return written;
}
} // namespace

bool OscHostLookup::parseAddress (const char* host, Text& address) noexcept
{
    return firstIPv4Address (host, AI_NUMERICHOST, address);
}

bool OscHostLookup::lookUp (const char* host, Text& address)
{
    return firstIPv4Address (host, 0, address);
}
} // namespace tarvex
