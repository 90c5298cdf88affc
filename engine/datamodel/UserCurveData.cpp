/*
 * Holds a curve as a list of points (x, y, bend), by default the two points (0,0) and (1,1). It
 * edits points with x kept in order and reads and writes them as a little-endian blob: a 4-byte
 * count, then 12 bytes per point. Parsing checks the whole blob and falls back to the default
 * curve on any bad input, so the list always has at least two points running from x 0 to x 1.
 */
#include "UserCurveData.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarvex
{
namespace
{
constexpr size_t countBytes = 4;
constexpr size_t pointBytes = 12;

// Clamps to lo..hi; NaN becomes whenNaN.
float clampOr (float v, float lo, float hi, float whenNaN) noexcept
{
    if (std::isnan (v))
        return whenNaN;

    return v < lo ? lo : (v > hi ? hi : v);
}

float clampUnit (float v) noexcept { return clampOr (v, 0.0f, 1.0f, 0.0f); }
float clampBend (float v) noexcept { return clampOr (v, -1.0f, 1.0f, -1.0f); }

std::uint32_t readWord (const char* p) noexcept
{
    return juce::ByteOrder::littleEndianInt (p);
}

float readFloat (const char* p) noexcept
{
    const auto word = readWord (p);
    float v;
    std::memcpy (&v, &word, sizeof (v));
    return v;
}

void writeWord (juce::MemoryOutputStream& out, std::uint32_t word)
{
    out.writeInt ((int) word); // little-endian
}

void writeFloat (juce::MemoryOutputStream& out, float v)
{
    std::uint32_t word;
    std::memcpy (&word, &v, sizeof (word));
    writeWord (out, word);
}
} // namespace

UserCurveData::UserCurveData()
{
    points.ensureStorageAllocated (reservedPoints);
    resetToDefault();
}

void UserCurveData::resetToDefault()
{
    // clearQuick keeps the storage reserved in the constructor.
    points.clearQuick();
    points.add ({ 0.0f, 0.0f, 0.0f });
    points.add ({ 1.0f, 1.0f, 0.0f });
}

bool UserCurveData::operator== (const UserCurveData& other) const noexcept
{
    if (points.size() != other.points.size())
        return false;

    for (int i = 0; i < points.size(); ++i)
    {
        const auto& a = points.getReference (i);
        const auto& b = other.points.getReference (i);

        // Exact float comparison, so a NaN field makes two curves unequal.
        if (a.x != b.x || a.y != b.y || a.curve != b.curve)
            return false;
    }

    return true;
}

void UserCurveData::movePoint (int index, float x, float y)
{
    const int n = points.size();

    if (! juce::isPositiveAndBelow (index, n))
        return;

    // The endpoints stay pinned at x 0 and 1, and an inner point is clamped between its
    // neighbours: with neighbours at 0.2 and 0.5, x 0.7 becomes 0.5.
    float newX = index == 0 ? 0.0f : (index == n - 1 ? 1.0f : clampUnit (x));

    if (index > 0 && newX < points.getReference (index - 1).x)
        newX = points.getReference (index - 1).x;

    if (index < n - 1 && newX > points.getReference (index + 1).x)
        newX = points.getReference (index + 1).x;

    auto& point = points.getReference (index);
    point.x = newX;
    point.y = clampUnit (y);
}

juce::MemoryBlock UserCurveData::serialise() const
{
    // The stream is sized up front: three points take 4 + 12 * 3 = 40 bytes.
    juce::MemoryOutputStream out (countBytes + pointBytes * (size_t) points.size());
    writeWord (out, (std::uint32_t) points.size());

    for (const auto& p : points)
    {
        writeFloat (out, p.x);
        writeFloat (out, p.y);
        writeFloat (out, p.curve);
    }

    return out.getMemoryBlock();
}

void UserCurveData::parse (const juce::MemoryBlock* blob)
{
    if (blob == nullptr || blob->getSize() < countBytes)
    {
        resetToDefault();
        return;
    }

    const auto* data = static_cast<const char*> (blob->getData());
    // The count is read as signed 32-bit, so a stored count with its top bit set turns negative
    // and fails the n < 2 check.
    const auto n = (std::int64_t) (std::int32_t) readWord (data);

    // In 64 bits, so no count can wrap around to a size that passes.
    if (n < 2 || (std::int64_t) countBytes + (std::int64_t) pointBytes * n != (std::int64_t) blob->getSize())
    {
        resetToDefault();
        return;
    }

    points.clearQuick();

    for (std::int64_t i = 0; i < n; ++i)
    {
        const auto* record = data + countBytes + pointBytes * (size_t) i;
        const float x = readFloat (record), y = readFloat (record + 4), bend = readFloat (record + 8);
        const bool first = i == 0, last = i == n - 1;

        // The ends must be exactly 0 and 1. Any failure discards the points read so far and
        // restores the default curve.
        if ((first && x != 0.0f) || (last && x != 1.0f))
        {
            resetToDefault();
            return;
        }

        const float clampedX = clampUnit (x);

        if (! first && ! last && clampedX < points.getLast().x)
        {
            resetToDefault();
            return;
        }

        // The last point's bend is always stored as 0. A NaN y becomes 0 and a NaN bend becomes
        // -1.
        points.add ({ clampedX, clampUnit (y), last ? 0.0f : clampBend (bend) });
    }
}
} // namespace tarvex
