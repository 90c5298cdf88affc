#include "OscSystemHostLookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

namespace tarvex
{
// Everything the library's look-up thread reads and writes, in one block of our own, with what
// the module keeps of the request.
struct OscSystemHostLookup::Request
{
    enum class State
    {
        queued,     // waiting for a place in the library
        inResolver, // handed to the library, which may still write to it
        answered    // let go of by the library
    };

    gaicb block {};
    addrinfo hints {};
    Text name {};
    State state = State::queued;
    bool retry = false;
    int holders = 1; // look-ups sharing it; none once abandoned
    const Resolver* resolver = nullptr;
    Outcome outcome = Outcome::underWay;
    Text address {};
    Request* next = nullptr; // in the queue, or among those in the library
};

namespace
{
using Request = OscSystemHostLookup::Request;
using State = Request::State;

int submitToLibrary (gaicb& block)
{
    gaicb* list[] { &block };
    return getaddrinfo_a (GAI_NOWAIT, list, 1, nullptr);
}

int errorOf (gaicb& block) { return gai_error (&block); }
int cancelRequest (gaicb& block) { return gai_cancel (&block); }

// The module's requests. Constant-initialised and never destroyed, so usable while the module's
// objects are being destroyed; requests still in the library when the module goes are leaked, so
// that the library's threads never write to freed memory.
struct Requests
{
    std::mutex lock;
    Request* queued = nullptr;     // first look-ups, then retries, each in the order asked
    Request* inResolver = nullptr; // held or abandoned
    int numInResolver = 0;
};
constinit Requests requests;
static_assert (std::is_trivially_destructible_v<Requests>);

Request* find (Request* list, const char* name) noexcept
{
    for (; list != nullptr; list = list->next)
        if (std::strcmp (list->name.data(), name) == 0)
            return list;

    return nullptr;
}

void unlink (Request*& list, Request& request) noexcept
{
    for (auto** link = &list; *link != nullptr; link = &(*link)->next)
    {
        if (*link == &request)
        {
            *link = request.next;
            request.next = nullptr;
            return;
        }
    }
}

void enqueue (Request& request) noexcept
{
    auto** link = &requests.queued;
    while (*link != nullptr && (request.retry || ! (*link)->retry))
        link = &(*link)->next;

    request.next = *link;
    *link = &request;
}

void destroy (Request* request) noexcept
{
    if (request->block.ar_result != nullptr)
        freeaddrinfo (request->block.ar_result);

    delete request;
}

// Whether the library is done with a request, taking it off the library's queue if the look-up
// has not begun. Asked under the library's own lock, so the results written before are seen.
bool letGo (Request& request) noexcept
{
    const int state = request.resolver->cancel (request.block);
    return state == EAI_ALLDONE || state == EAI_CANCELED;
}

void answer (Request& request, int result) noexcept
{
    request.state = State::answered;
    request.outcome = result == 0 && OscHostLookup::firstAddress (request.block.ar_result, request.address) ? OscHostLookup::Outcome::found
                                                                                                          : OscHostLookup::Outcome::notFound;
}

// Takes the answers the library has given and lets go of the abandoned requests it is done with.
// Asking whether a request is done costs next to nothing; taking an abandoned one that the library
// has not begun off its queue takes the library's lock, so it is done only when a look-up starts.
void collectAnswers (bool cancelAbandoned) noexcept
{
    for (auto** link = &requests.inResolver; *link != nullptr;)
    {
        auto& request = **link;
        const bool held = request.holders > 0;
        const int result = request.resolver->error (request.block);

        if (! (result != EAI_INPROGRESS || (! held && cancelAbandoned)) || ! letGo (request))
        {
            link = &request.next;
            continue;
        }

        *link = request.next;
        request.next = nullptr;
        --requests.numInResolver;

        if (held)
            answer (request, result);
        else
            destroy (&request);
    }
}

// Hands waiting requests to the library while it has places for them.
void submitQueued() noexcept
{
    while (requests.queued != nullptr && requests.numInResolver < OscSystemHostLookup::maxInResolver)
    {
        auto& request = *requests.queued;
        requests.queued = request.next;

        request.resolver = OscSystemHostLookup::resolver.load();
        request.hints.ai_family = AF_INET;
        request.hints.ai_socktype = SOCK_DGRAM;
        request.block.ar_name = request.name.data();
        request.block.ar_request = &request.hints;

        // A request the library refused is not found; it may have queued it all the same.
        const int submitted = request.resolver->submit (request.block);
        if (submitted != 0 && letGo (request))
        {
            answer (request, submitted);
            continue;
        }

        request.state = State::inResolver;
        request.next = requests.inResolver;
        requests.inResolver = &request;
        ++requests.numInResolver;
    }
}

// One look-up lets go of its request: the last frees it, or leaves it to the library to finish.
void release (Request& request) noexcept
{
    if (--request.holders > 0)
        return;

    if (request.state == State::queued)
        unlink (requests.queued, request);

    if (request.state != State::inResolver)
        destroy (&request);
}
} // namespace

const OscSystemHostLookup::Resolver OscSystemHostLookup::systemResolver { &submitToLibrary, &errorOf, &cancelRequest };
constinit std::atomic<const OscSystemHostLookup::Resolver*> OscSystemHostLookup::resolver { &systemResolver };

std::unique_ptr<OscHostLookup> OscSystemHostLookup::start (const char* host, bool retry)
{
    const auto length = std::strlen (host);
    if (length == 0 || length >= maxTextBytes)
        return nullptr;

    // Made before anything is shared: a look-up that cannot be had is not found.
    auto* const fresh = new (std::nothrow) Request();
    std::unique_ptr<OscSystemHostLookup> lookUp (fresh != nullptr ? new (std::nothrow) OscSystemHostLookup (*fresh) : nullptr);
    if (lookUp == nullptr)
    {
        delete fresh;
        return nullptr;
    }

    const std::scoped_lock guard (requests.lock);

    // Answers already given are taken first: a look-up shares only one still under way.
    collectAnswers (true);

    if (auto* const shared = find (requests.inResolver, host))
    {
        ++shared->holders;
        lookUp->request = shared;
        delete fresh;
    }
    else if (auto* const waiting = find (requests.queued, host))
    {
        ++waiting->holders;
        lookUp->request = waiting;
        delete fresh;

        if (waiting->retry && ! retry)
        {
            unlink (requests.queued, *waiting);
            waiting->retry = false;
            enqueue (*waiting);
        }
    }
    else
    {
        std::copy (host, host + length, fresh->name.begin());
        fresh->retry = retry;
        enqueue (*fresh);
    }

    submitQueued();
    return lookUp;
}

OscSystemHostLookup::~OscSystemHostLookup()
{
    if (request == nullptr)
        return;

    const std::scoped_lock guard (requests.lock);
    release (*request);
}

OscHostLookup::Outcome OscSystemHostLookup::poll (Text& address)
{
    if (request == nullptr)
        return outcome;

    const std::scoped_lock guard (requests.lock);
    collectAnswers (false);
    submitQueued();

    if (request->state != Request::State::answered)
        return Outcome::underWay;

    outcome = request->outcome;
    address = request->address;
    release (*request);
    request = nullptr;
    return outcome;
}

bool OscSystemHostLookup::isQueued() const noexcept
{
    const std::scoped_lock guard (requests.lock);
    return request != nullptr && request->state == Request::State::queued;
}

int OscSystemHostLookup::countInResolver()
{
    const std::scoped_lock guard (requests.lock);
    collectAnswers (true);
    return requests.numInResolver;
}
} // namespace tarvex
