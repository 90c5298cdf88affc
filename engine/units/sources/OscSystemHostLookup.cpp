#include "OscSystemHostLookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tarvex
{
// Everything the library's look-up thread reads and writes, in one block of our own.
struct OscSystemHostLookup::Request
{
    gaicb block {};
    addrinfo hints {};
    Text name {};
    Request* nextAbandoned = nullptr;
};

namespace
{
using Request = OscSystemHostLookup::Request;

// Requests abandoned before the library let go of them. They are freed once it has; those still
// under way when the module goes are leaked, so that the library's threads never write to freed
// memory. Constant-initialised and never destroyed, so usable while the module's objects are being
// destroyed.
constinit std::atomic<Request*> abandoned { nullptr };

// Whether the library is done with a request, taking it off the library's queue if the look-up
// has not begun. Asked under the library's own lock, so the results written before are seen.
bool letGo (Request& request) noexcept
{
    const int state = gai_cancel (&request.block);
    return state == EAI_ALLDONE || state == EAI_CANCELED;
}

void destroy (Request* request) noexcept
{
    if (request->block.ar_result != nullptr)
        freeaddrinfo (request->block.ar_result);

    delete request;
}

void keepUntilLetGo (Request* request) noexcept
{
    request->nextAbandoned = abandoned.load (std::memory_order_relaxed);
    while (! abandoned.compare_exchange_weak (request->nextAbandoned, request, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

void release (Request* request) noexcept
{
    if (letGo (*request))
        destroy (request);
    else
        keepUntilLetGo (request);
}

void releaseAbandoned() noexcept
{
    for (auto* request = abandoned.exchange (nullptr, std::memory_order_acquire); request != nullptr;)
    {
        auto* const next = request->nextAbandoned;
        release (request);
        request = next;
    }
}
} // namespace

std::unique_ptr<OscHostLookup> OscSystemHostLookup::start (const char* host)
{
    releaseAbandoned();

    const auto length = std::strlen (host);
    if (length == 0 || length >= maxTextBytes)
        return nullptr;

    auto* const request = new Request();
    std::copy (host, host + length, request->name.begin());
    request->hints.ai_family = AF_INET;
    request->hints.ai_socktype = SOCK_DGRAM;
    request->block.ar_name = request->name.data();
    request->block.ar_request = &request->hints;

    gaicb* list[] { &request->block };
    if (getaddrinfo_a (GAI_NOWAIT, list, 1, nullptr) != 0)
    {
        // The library may have queued it all the same.
        release (request);
        return nullptr;
    }

    return std::unique_ptr<OscHostLookup> (new OscSystemHostLookup (*request));
}

OscSystemHostLookup::~OscSystemHostLookup()
{
    if (request != nullptr)
        release (request);
}

OscHostLookup::Outcome OscSystemHostLookup::poll (Text& address)
{
    if (request == nullptr)
        return outcome;

    const int result = gai_error (&request->block);
    if (result == EAI_INPROGRESS || ! letGo (*request))
        return Outcome::underWay;

    outcome = result == 0 && firstAddress (request->block.ar_result, address) ? Outcome::found : Outcome::notFound;
    destroy (request);
    request = nullptr;
    return outcome;
}
} // namespace tarvex
