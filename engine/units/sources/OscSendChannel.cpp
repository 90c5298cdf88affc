#include "OscSendChannel.h"

#include "OscSenderThread.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace tarvex
{
namespace
{
// Copies a text into a fixed slot; false when it does not fit.
bool copyText (const juce::String& text, std::array<char, OscSendChannel::maxTextBytes>& slot) noexcept
{
    const auto* bytes = text.toRawUTF8(); // the string's own storage: no allocation
    const auto length = std::strlen (bytes);
    const bool fits = length < slot.size();
    const auto n = fits ? length : 0;
    std::copy (bytes, bytes + n, slot.begin());
    std::fill (slot.begin() + (std::ptrdiff_t) n, slot.end(), '\0');
    return fits;
}
} // namespace

bool OscSendChannel::openSocket (juce::OSCSender& oscSender)
{
    // The target is given with every send; connecting only opens the local socket.
    return oscSender.connect ("127.0.0.1", 1);
}

void OscSendChannel::attach()
{
    OscSenderThread::getInstance().add (shared_from_this());
}

void OscSendChannel::detach()
{
    OscSenderThread::getInstance().remove (*this);
}

int OscSendChannel::parsePort (const char* text) noexcept
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;

    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;

    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (value * 10 + (*p - '0'), (long long) INT_MAX);

    return negative ? (int) -value : (int) value;
}

bool OscSendChannel::isValidAddress (const char* text) noexcept
{
    if (text[0] != '/')
        return false;

    for (const char* p = text; *p != '\0'; ++p)
    {
        const auto c = static_cast<unsigned char> (*p);
        if (c <= ' ' || c >= 127 || c == '#' || c == ',')
            return false;
    }

    return true;
}

void OscSendChannel::setTarget (const juce::String& host, const juce::String& portText, const juce::String& address) noexcept
{
    Target target;
    const bool fits = copyText (host, target.host) && copyText (address, target.address);
    target.port = parsePort (portText.toRawUTF8());
    target.valid = fits && target.host[0] != '\0' && juce::isPositiveAndBelow (target.port, 65536) && target.port > 0
                   && isValidAddress (target.address.data());

    if (! (target == latest))
    {
        latest = target;
        targetPending = true;
    }

    if (! targetPending)
        return;

    // When the target queue is full the change waits for the next block; values keep the older
    // generation until then.
    if (targets.getFreeSpace() == 0)
        return;

    int start1, size1, start2, size2;
    targets.prepareToWrite (1, start1, size1, start2, size2);
    auto& slot = targetSlots[(size_t) (size1 > 0 ? start1 : start2)];
    slot.target = latest;
    slot.generation = ++generation;
    targets.finishedWrite (1);
    targetPending = false;
}

bool OscSendChannel::push (float value) noexcept
{
    if (values.getFreeSpace() == 0)
        return false;

    int start1, size1, start2, size2;
    values.prepareToWrite (1, start1, size1, start2, size2);
    valueSlots[(size_t) (size1 > 0 ? start1 : start2)] = { value, generation };
    values.finishedWrite (1);
    valuesQueued.fetch_add (1, std::memory_order_relaxed);
    return true;
}

void OscSendChannel::service()
{
    if (! connected.load (std::memory_order_acquire) && connectRequested.exchange (false, std::memory_order_acq_rel))
    {
        ++connectAttempts;
        if (connector.load() (sender))
            connected.store (true, std::memory_order_release);
    }

    while (values.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        values.prepareToRead (1, start1, size1, start2, size2);
        const auto value = valueSlots[(size_t) (size1 > 0 ? start1 : start2)];
        values.finishedRead (1);
        sendOne (value);
    }
}

void OscSendChannel::sendOne (const Value& value)
{
    while (currentGeneration != value.generation && targets.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        targets.prepareToRead (1, start1, size1, start2, size2);
        const auto& change = targetSlots[(size_t) (size1 > 0 ? start1 : start2)];
        current = change.target;
        currentGeneration = change.generation;
        targets.finishedRead (1);
    }

    if (! current.valid || ! connected.load (std::memory_order_acquire))
        return;

    const char* const ipAddress = resolveCurrentHost();
    if (ipAddress == nullptr)
        return;

    try
    {
        juce::OSCMessage message { juce::OSCAddressPattern (juce::String::fromUTF8 (current.address.data())) };
        message.addFloat32 (value.value);

        // A failed send is dropped without a report.
        if (sender.sendToIPAddress (juce::String (ipAddress), current.port, message))
            ++messagesSent;
    }
    catch (const juce::OSCFormatError&)
    {
        // An address the framework refuses sends nothing; the next valid one sends again.
    }
}

const char* OscSendChannel::resolveCurrentHost()
{
    using State = Resolution::State;

    if (resolution.host != current.host)
    {
        resolution = {};
        resolution.host = current.host;

        if (OscHostLookup::parseAddress (current.host.data(), resolution.address))
            resolution.state = State::resolved;
        else
            askForLookUp();
    }

    if (resolution.state == State::lookingUp)
    {
        LookUpResult result;
        {
            const std::scoped_lock guard (lookUpLock);
            result = lookUpResult;
        }

        if (result.request == resolution.request)
        {
            resolution.address = result.address;
            resolution.state = result.found ? State::resolved
                             : resolution.attempts < maxLookUpAttempts ? State::waitingToRetry
                                                                       : State::failed;
            resolution.retryTime = juce::Time::getMillisecondCounter() + (juce::uint32) lookUpRetryMs;
        }
    }

    if (resolution.state == State::waitingToRetry && (juce::int32) (juce::Time::getMillisecondCounter() - resolution.retryTime) >= 0)
        askForLookUp();

    return resolution.state == State::resolved ? resolution.address.data() : nullptr;
}

void OscSendChannel::askForLookUp()
{
    static std::atomic<std::uint32_t> requests { 0 };

    ++resolution.attempts;
    ++lookUpAttempts;
    resolution.request = ++requests;
    resolution.state = Resolution::State::lookingUp;
    OscSenderThread::getInstance().lookUp (weak_from_this(), resolution.host, resolution.request);
}

void OscSendChannel::lookUpFinished (std::uint32_t request, bool found, const Text& address)
{
    const std::scoped_lock guard (lookUpLock);
    lookUpResult = { request, found, address };
}
} // namespace tarvex
