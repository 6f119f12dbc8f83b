// Input: 16 floats of camera matrix, the start and end widths, the start and
// end colours (4 bytes each), a flag byte (bit 0 the gradient, bit 1 BGRA
// packing), five gradient colours, then the points, 12 bytes each (at most
// 4096). Fewer than 2 points must write nothing.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Graphics/LineBuilder.h"

namespace
{
// Fills every vertex before the build, so that a guard word with another value afterwards reveals
// a write outside the output range.
const uint32_t kSentinel = 0xA5A5A5A5u;
// 64 + 8 + 8 + 1 + 20 = 101 bytes; a shorter input is dropped before anything is read.
const size_t kHeaderBytes = 16 * 4 + 2 * 4 + 2 * 4 + 1 + 5 * 4;
const size_t kMaxPoints = 4096;

// Aborts instead of using assert, so the checks also hold in builds that define NDEBUG.
void Check(bool condition)
{
    if (!condition)
        abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < kHeaderBytes)
        return 0;
    LineParameters parameters;
    size_t at = 0;
    // Has no bounds check of its own: the reads below add up to exactly kHeaderBytes, which the
    // size test above has ensured. A new field must be added to both.
    auto read = [&](void* out, size_t bytes) {
        memcpy(out, data + at, bytes);
        at += bytes;
    };
    read(parameters.cameraMatrix.GetPtr(), 16 * sizeof(float));
    read(&parameters.startWidth, 4);
    read(&parameters.endWidth, 4);
    read(&parameters.m_StartColor, 4);
    read(&parameters.m_EndColor, 4);
    uint8_t flags = 0;
    read(&flags, 1);
    // Read even when the gradient bit is clear, so the points start at byte 101 for every input.
    read(parameters.gradient.m_Color, 5 * 4);
    parameters.useGradient = (flags & 1) != 0;
    // The division drops an incomplete last point: 31 bytes after the header give 2 points and
    // leave 7 bytes unused.
    size_t count = (size - at) / sizeof(Vector3f);
    if (count > kMaxPoints)
        count = kMaxPoints;
    std::vector<Vector3f> points(count);
    if (count > 0)
        memcpy(points.data(), data + at, count * sizeof(Vector3f));

    // Two vertices per point, plus one guard vertex at each end. With 3 points the array holds 8
    // and the build may write elements 1 to 6.
    std::vector<LineVertex> vertices(2 * count + 2);
    // Six words are 24 bytes. The fill copies sizeof(LineVertex) bytes out of them and the checks
    // copy 24 bytes out of a vertex, so both stay in range only while a LineVertex is 24 bytes.
    const std::vector<uint32_t> sentinel(6, kSentinel);
    for (LineVertex& v : vertices)
        memcpy(static_cast<void*>(&v), sentinel.data(), sizeof(LineVertex));
    // An inverted box, minima first and then maxima: the first finite point folded in replaces
    // both ends.
    float box[6] = { std::numeric_limits<float>::infinity(),  std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::infinity(),  -std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    parameters.outVertices = vertices.data() + 1;
    parameters.outAABB = box;
    Build3DLine(&parameters, points.data(), (int)count, (flags & 2) != 0);

    uint32_t words[6];
    memcpy(words, &vertices.front(), sizeof(words));
    Check(words[0] == kSentinel && words[5] == kSentinel);
    memcpy(words, &vertices.back(), sizeof(words));
    Check(words[0] == kSentinel && words[5] == kSentinel);
    if (count >= 2)
    {
        // The uv of every written vertex: v is exactly 1 or 0 in turn.
        for (size_t i = 0; i < 2 * count; ++i)
            Check(vertices[1 + i].v == (i % 2 == 0 ? 1.0f : 0.0f));
    }
    else if (count == 1)
    {
        // A single point leaves two slots between the guards, and the first must still hold the
        // fill. With no points the guards are adjacent and were checked above.
        memcpy(words, &vertices[1], sizeof(words));
        Check(words[0] == kSentinel);
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeFuzzEntry();
    // Writes the fields in the order in which the fuzz entry reads them; the two must change
    // together, or the seeds decode as other values.
    auto seed = [&](const char* name, const Matrix4x4f& camera, float w0, float w1, uint8_t flags,
                    const std::vector<Vector3f>& points, size_t trailingBytes = 0) {
        std::vector<uint8_t> bytes;
        auto put = [&](const void* p, size_t n) {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            bytes.insert(bytes.end(), b, b + n);
        };
        put(camera.GetPtr(), 16 * sizeof(float));
        put(&w0, 4);
        put(&w1, 4);
        const ColorRGBA32 start(255, 0, 0, 255), end(0, 0, 255, 255);
        put(&start, 4);
        put(&end, 4);
        put(&flags, 1);
        const ColorRGBA32 keys[5] = { ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                      ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 0, 255),
                                      ColorRGBA32(0, 0, 0, 0) };
        put(keys, sizeof(keys));
        if (!points.empty())
            put(points.data(), points.size() * sizeof(Vector3f));
        bytes.insert(bytes.end(), trailingBytes, (uint8_t)0x7F);
        FuzzEntrySupport::WriteSeed(folder, name, bytes.data(), bytes.size());
    };
    Matrix4x4f view = Matrix4x4f::identity;
    // Shifts z by 10, so points at z = 0 do not fall on the camera's origin.
    view.Get(2, 3) = 10.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    seed("ribbon", view, 0.2f, 0.6f, 0, { Vector3f(-3, 2, 0), Vector3f(0, 2, 0), Vector3f(3, 2, 0) });
    seed("trail-gradient", view, 0.4f, 0.1f, 1, { Vector3f(0, -1, 0), Vector3f(-1, -1, 0), Vector3f(-2, -1, 0) });
    // Under the identity camera both points lie on the view axis, the first at the camera itself.
    // Flag value 2 selects BGRA packing without the gradient.
    seed("bgra-along-view", Matrix4x4f::identity, 1, 1, 2, { Vector3f(0, 0, 0), Vector3f(0, 0, 1) });
    seed("nan-widths", view, nan, inf, 1, { Vector3f(nan, 0, 0), Vector3f(inf, -inf, 0), Vector3f(0, 0, 0) });
    seed("one-point", view, 1, 1, 0, { Vector3f(1, 2, 3) });
    seed("header-only", view, 1, 1, 3, {});
    // Repeated points: zero width at the first of them.
    seed("duplicate-points", view, 1, 2, 0, { Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0) });
    // Every point at the camera: no side vector anywhere.
    Matrix4x4f zero;
    for (int i = 0; i < 16; ++i)
        zero.GetPtr()[i] = 0.0f;
    seed("zero-camera", zero, 1, 1, 1, { Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(2, 2, 2) });
    // A last point cut short: its 7 bytes are not a point.
    seed("partial-point", view, 0.5f, 0.5f, 2, { Vector3f(0, 0, 0), Vector3f(0, 1, 0) }, 7);
    // More points than the entry builds: it stops at its limit.
    std::vector<Vector3f> many;
    // Makes 4100 points, of which the entry keeps 4096.
    for (size_t i = 0; i < kMaxPoints + 4; ++i)
        many.push_back(Vector3f((float)i * 0.01f, (float)(i % 7), 0.0f));
    seed("beyond-the-limit", view, 0.1f, 3.0f, 1, many);
}
