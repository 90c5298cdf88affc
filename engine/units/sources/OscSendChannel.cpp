/*
 * Carries values and target changes from the audio thread to the sender thread through two
 * single-producer FIFOs of fixed slots, and does the sender's work there. Each value is stamped
 * with the generation of the newest target change queued before it. service drains the values,
 * applying before each one only the changes of its generation or older, then applies the rest and
 * moves the host look-up on. Resolution keeps the state for the current host, with at most one
 * look-up object alive and retries paced by a doubling pause.
 */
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
    // A text that does not fit is stored empty, so a slot never holds a cut-off host or address;
    // the zero fill also keeps the arrays of equal texts equal byte for byte, which Target's
    // comparison depends on.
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

juce::uint32 OscSendChannel::retryPauseMs (int failuresInARow) noexcept
{
    // One failure gives 1000 ms, two give 2000, five give 16000, and six give 32000, which is cut
    // to 30000; holding the shift at 15 keeps it from overflowing.
    const int doublings = juce::jlimit (0, 15, failuresInARow - 1);
    return std::min (firstRetryPauseMs << doublings, longestRetryPauseMs);
}

void OscSendChannel::attach()
{
    attach (OscSenderThread::getInstance());
}

void OscSendChannel::attach (OscSenderThread& senderThread)
{
    jassert (thread == nullptr || thread == &senderThread);
    thread = &senderThread;
    senderThread.add (shared_from_this());
}

void OscSendChannel::detach()
{
    if (thread != nullptr)
        thread->remove (*this);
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
    // Clamping at every step keeps value within INT_MAX, so "99999999999" gives INT_MAX and
    // "-70000" gives -70000, which setTarget then rejects.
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

    // Only a real change queues a new generation, so calling this every block with the same texts
    // costs nothing after the first call.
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
    // The generation advances only once the change is in the queue, so values pushed while it
    // waited carry the earlier number.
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

void OscSendChannel::service (const Services& services)
{
    // exchange clears the request as it reads it, so one requestConnect leads to at most one
    // attempt while the socket stays closed.
    if (! socketOpen && connectRequested.exchange (false, std::memory_order_acq_rel))
    {
        ++connectAttempts;
        socketOpen = connector.load() (sender);
    }

    while (values.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        values.prepareToRead (1, start1, size1, start2, size2);
        const auto value = valueSlots[(size_t) (size1 > 0 ? start1 : start2)];
        values.finishedRead (1);
        sendOne (value, services);
    }

    // A change no value has reached yet is looked up at once, and shown, all the same.
    takeTargetChanges (std::nullopt);
    const bool resolved = resolveCurrentHost (services) != nullptr;

    ready.store (socketOpen && resolved, std::memory_order_release);
    connected.store (socketOpen, std::memory_order_release);
}

void OscSendChannel::sendOne (const Value& value, const Services& services)
{
    takeTargetChanges (value.generation);

    if (! current.valid || ! socketOpen)
        return;

    const char* const ipAddress = resolveCurrentHost (services);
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

void OscSendChannel::takeTargetChanges (std::optional<std::uint32_t> upToGeneration)
{
    while (targets.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        targets.prepareToRead (1, start1, size1, start2, size2);
        const auto& change = targetSlots[(size_t) (size1 > 0 ? start1 : start2)];

        // The signed difference compares generations across wrap-around: a change of generation 7
        // met by a value of generation 6 gives 1, so the change stays queued for a later value.
        if (upToGeneration.has_value() && (std::int32_t) (change.generation - *upToGeneration) > 0)
            return;

        current = change.target;
        targets.finishedRead (1);
    }
}

const char* OscSendChannel::resolveCurrentHost (const Services& services)
{
    if (resolution.host != current.host)
    {
        resolution = {};
        resolution.host = current.host;
        resolution.resolved = OscHostLookup::resolveLocally (current.host.data(), resolution.address);
        // An empty host is never looked up; it stays unresolved, so nothing is sent.
        resolution.lookUpDue = ! resolution.resolved && current.host[0] != '\0';

        // A look-up no resolver has taken up yet is dropped; one already running is kept until it
        // answers, and pollLookUp then discards that answer as belonging to a former host.
        if (lookUp != nullptr && lookUp->isQueued())
            lookUp.reset();
    }

    if (lookUp != nullptr)
        pollLookUp (services);

    // Comparing on the wrapping clock: the retry is due once now reaches retryTime, even across
    // the 32-bit wrap.
    const bool retryDue = resolution.failures > 0 && (juce::int32) (services.now() - resolution.retryTime) >= 0;
    if (lookUp == nullptr && ! resolution.resolved && (resolution.lookUpDue || retryDue))
        startLookUp (services);

    return resolution.resolved ? resolution.address.data() : nullptr;
}

void OscSendChannel::startLookUp (const Services& services)
{
    resolution.lookUpDue = false;

    // A retry takes a name the hosts file has gained meanwhile.
    const bool retry = resolution.failures > 0;
    if (retry && OscHostLookup::resolveLocally (resolution.host.data(), resolution.address))
    {
        resolution.resolved = true;
        return;
    }

    ++lookUpAttempts;
    // lookUpHost records which host this look-up serves, because resolution.host may change before
    // the answer arrives.
    lookUpHost = resolution.host;
    lookUp = services.startLookUp (resolution.host.data(), retry);

    // A look-up that cannot start counts as a failure and waits out the retry pause; one that
    // starts is polled at once in case it already has an answer.
    if (lookUp == nullptr)
        lookUpFailed (services);
    else
        pollLookUp (services);
}

void OscSendChannel::pollLookUp (const Services& services)
{
    Text address {};
    const auto outcome = lookUp->poll (address);
    if (outcome == OscHostLookup::Outcome::underWay)
        return;

    lookUp.reset();
    // The look-up is released first, then an answer for a former host, or for a host already
    // resolved, is discarded.
    if (lookUpHost != resolution.host || resolution.resolved)
        return;

    resolution.lookUpDue = false;
    resolution.resolved = outcome == OscHostLookup::Outcome::found;
    if (resolution.resolved)
        resolution.address = address;
    else
        lookUpFailed (services);
}

void OscSendChannel::lookUpFailed (const Services& services)
{
    ++resolution.failures;
    // retryTime uses the same wrapping clock as now, so the due check in resolveCurrentHost works
    // across the wrap.
    resolution.retryTime = services.now() + retryPauseMs (resolution.failures);
}
} // namespace tarvex
