#pragma once

#include "OscHostLookup.h"

namespace tarvex
{
// A look-up by the system's resolver, run by the C library's own look-up threads
// (getaddrinfo_a). None of this module's code runs on those threads, and what they read and write
// lives on the heap until the library has let go of it: so a look-up abandoned at shutdown, or
// when the module is unloaded, goes on harmlessly in the library however long the resolver takes,
// and no thread of ours waits for it or runs into unloaded code.
class OscSystemHostLookup final : public OscHostLookup
{
public:
    static std::unique_ptr<OscHostLookup> start (const char* host);

    ~OscSystemHostLookup() override;

    Outcome poll (Text& address) override;

    struct Request;

private:
    explicit OscSystemHostLookup (Request& startedRequest) noexcept : request (&startedRequest) {}

    Request* request; // the library's until released
    Outcome outcome = Outcome::underWay;
};
} // namespace tarvex
