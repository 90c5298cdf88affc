#pragma once

#include "OscHostLookup.h"

#include <atomic>

struct gaicb;

namespace tarvex
{
// A look-up by the system's resolver, run by the C library's own look-up threads
// (getaddrinfo_a). None of this module's code runs on those threads, and what they read and write
// lives on the heap until the library has let go of it: so a look-up abandoned at shutdown, or
// when the module is unloaded, goes on harmlessly in the library however long the resolver takes,
// and no thread of ours waits for it or runs into unloaded code.
//
// The library runs a bounded number of look-ups at once for the whole process, and one that a
// name server never answers keeps its place until the resolver gives up. So the module hands the
// library at most maxInResolver look-ups at a time, counting abandoned ones until the library has
// let go of them. The others wait in the module's queue, first look-ups ahead of retries and each
// kind in the order asked; look-ups of one name share one request, and a look-up dropped while it
// waits never reaches the library.
class OscSystemHostLookup final : public OscHostLookup
{
public:
    static constexpr int maxInResolver = 8;

    static std::unique_ptr<OscHostLookup> start (const char* host, bool retry);

    ~OscSystemHostLookup() override;

    Outcome poll (Text& address) override;
    bool isQueued() const noexcept override;

    // The module's requests in the library's hands, abandoned ones included, once the answers
    // given are taken: never more than maxInResolver.
    static int countInResolver();

    // The library's calls on one request. Replaceable, so that tests can stand in for a name
    // server that never answers; a request keeps the calls it was handed to.
    struct Resolver
    {
        int (*submit) (gaicb&); // getaddrinfo_a, not waiting; 0 when taken
        int (*error) (gaicb&);  // gai_error
        int (*cancel) (gaicb&); // gai_cancel
    };
    static const Resolver systemResolver;
    static std::atomic<const Resolver*> resolver;

    struct Request;

private:
    explicit OscSystemHostLookup (Request& sharedRequest) noexcept : request (&sharedRequest) {}

    Request* request; // shared with the other look-ups of its name until answered
    Outcome outcome = Outcome::underWay;
};
} // namespace tarvex
