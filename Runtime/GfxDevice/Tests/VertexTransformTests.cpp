/*
 * Checks two vertex transform routines byte for byte: one reads interleaved vertices, the other
 * takes a pointer and a stride per channel. The interleaved tests build source vertices, run the
 * routine through a guarded buffer and compare the result either with a reference layout assembled
 * part by part or with floats worked out by hand. The separate-array tests use a second guarded
 * wrapper that also reports how far the destination pointer moved. Both wrappers need the exact
 * output size from the caller, because the guard region starts right after it. No state is shared
 * between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/VertexTransform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
const uint8_t kVtUntouched = 0xCD;

// Source vertex: position 12, normal 12, tangent 16, then 8 bytes the
// transform never reads.
const size_t kSourceStride = 48;
const int kNormalOffset = 12;
const int kTangentOffset = 24;
// The extra stream: 12-byte vertices of which 8 bytes are copied.
const size_t kExtraStride = 12;
const size_t kExtraSize = 8;

// Owns both input streams of the interleaved routine. Tests pass raw pointers into the vectors, so
// the object has to outlive the call.
struct VertexTransformSource
{
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> extra;

    explicit VertexTransformSource(uint32_t count) : vertices(count * kSourceStride), extra(count * kExtraStride)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const float f = (float)i;
            // Position and tangent change with the index while the normal stays (0, 1, 0), so
            // vertex 2 gets position (3, -4, 0.5) and tangent (1, 2, 0.25, -1). A wrong source
            // stride therefore shows up in the output. The last two floats, 99 and 98, would stand
            // out if they were ever copied.
            const float values[12] = {1.0f + f, -2.0f * f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, f, 0.25f, -1.0f, 99.0f, 98.0f};
            std::memcpy(&vertices[i * kSourceStride], values, sizeof(values));
            // All 12 bytes of a stride are filled although 8 are copied, so each byte names its
            // place: vertex 1 holds 0x10 to 0x1B, and 0x18 in the output would mean that too much
            // was taken.
            for (size_t b = 0; b < kExtraStride; ++b)
                extra[i * kExtraStride + b] = (uint8_t)(0x10 * i + b);
        }
    }
};

// An affine part with unequal scales and off-diagonal terms, so that rows mistaken for columns, or
// the matrix for its inverse transpose, change the result. The source position (1, 0, 0.5) becomes
// (9, -4, -0.875). The normal (0, 1, 0) becomes (0.5, 3, 0) with the plain matrix and (0, 1/3, 0)
// with the inverse transpose.
Matrix4x4f VtSkewedMatrix()
{
    Matrix4x4f m;
    m.Get(0, 0) = 2.0f;
    m.Get(0, 1) = 0.5f;
    m.Get(1, 1) = 3.0f;
    m.Get(2, 0) = -1.0f;
    m.Get(2, 2) = 0.25f;
    m.Get(0, 3) = 7.0f;
    m.Get(1, 3) = -4.0f;
    m.Get(3, 0) = 0.5f; // a projective row the transform must ignore
    m.Get(3, 3) = 2.0f;
    return m;
}

void VtAppend(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

void VtAppendVector3(std::vector<uint8_t>& out, const Vector3f& v)
{
    const float f[3] = {v.x, v.y, v.z};
    VtAppend(out, f, sizeof(f));
}

// Copies instead of casting, since a byte pointer carries no promise of float alignment.
Vector3f VtSourceVector3(const uint8_t* p)
{
    float f[3];
    std::memcpy(f, p, sizeof(f));
    return Vector3f(f[0], f[1], f[2]);
}

// The output layout written out part by part for one set of inputs.
std::vector<uint8_t> VtReferenceVertices(const Matrix4x4f& m, uint32_t count, const VertexTransformSource& src, bool normals,
                                       bool tangents, uint32_t flags)
{
    // Both start as the upper 3x3 part, without translation. Only the normals' copy is ever
    // inverted; tangents keep using the plain one.
    Matrix3x3f turn(m), normalTurn(m);
    if (flags & kGfxTransformNormalsInverseTranspose)
        normalTurn.InvertTranspose();
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The order of the appends below is the layout under test: position, normal, color,
        // texture coordinate, extra block, tangent. With every part present a vertex takes 12 + 12
        // + 4 + 8 + 8 + 16 = 60 bytes.
        const uint8_t* v = &src.vertices[i * kSourceStride];
        VtAppendVector3(out, m.MultiplyPoint3(VtSourceVector3(v)));
        // A source normal wins over the default flag, so a vertex never gets two normals. With
        // neither, the part is left out and what follows moves up by 12 bytes.
        if (normals)
            VtAppendVector3(out, normalTurn.MultiplyVector3(VtSourceVector3(v + kNormalOffset)));
        else if (flags & kGfxTransformDefaultNormal)
            VtAppendVector3(out, Vector3f(0.0f, 0.0f, 1.0f));
        if (flags & kGfxTransformDefaultColor)
        {
            const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
            VtAppend(out, white, 4);
        }
        if (flags & kGfxTransformDefaultTexCoord)
        {
            const float zero[2] = {0.0f, 0.0f};
            VtAppend(out, zero, sizeof(zero));
        }
        VtAppend(out, &src.extra[i * kExtraStride], kExtraSize);
        if (tangents)
        {
            VtAppendVector3(out, turn.MultiplyVector3(VtSourceVector3(v + kTangentOffset)));
            // The fourth tangent component is copied as raw bytes and does not go through the
            // matrix.
            VtAppend(out, v + kTangentOffset + 12, 4);
        }
        else if (flags & kGfxTransformDefaultTangent)
        {
            const float tangent[4] = {1.0f, 0.0f, 0.0f, 1.0f};
            VtAppend(out, tangent, sizeof(tangent));
        }
    }
    return out;
}

// Runs the interleaved transform into a buffer filled with kVtUntouched and
// returns the bytes written; fails when anything beyond them was touched.
std::vector<uint8_t> VtTransform(const Matrix4x4f& m, uint32_t count, const uint8_t* source, int normalOffset,
                               int tangentOffset, size_t stride, const uint8_t* extra, size_t extraStride,
                               size_t extraSize, uint32_t flags, size_t expectedBytes, size_t destinationOffset = 0)
{
    // The 64 spare bytes catch an overrun, and the bytes before destinationOffset catch an
    // underrun. A transform that writes too little leaves 0xCD inside the returned range, where
    // the caller's comparison finds it.
    std::vector<uint8_t> buffer(destinationOffset + expectedBytes + 64, kVtUntouched);
    TransformVerticesStridedREF(buffer.data() + destinationOffset, m, count, source, normalOffset, tangentOffset, stride,
                                extra, extraStride, extraSize, flags);
    for (size_t i = 0; i < buffer.size(); ++i)
    {
        if (i < destinationOffset || i >= destinationOffset + expectedBytes)
        {
            EXPECT_EQ(kVtUntouched, buffer[i]) << "byte " << i << " written outside the vertices";
        }
    }
    return std::vector<uint8_t>(buffer.begin() + destinationOffset, buffer.begin() + destinationOffset + expectedBytes);
}

// Reads count floats from a byte offset through memcpy, which works at any alignment. The caller
// keeps offset + 4 * count within bytes.
std::vector<float> VtFloats(const std::vector<uint8_t>& bytes, size_t offset, size_t count)
{
    std::vector<float> out(count);
    std::memcpy(out.data(), bytes.data() + offset, count * sizeof(float));
    return out;
}

// Runs 2 x 2 x 5 = 20 combinations of source channels and flags. The comparison is on bytes, so a
// result that is merely close, or a -0 in place of 0, counts as a difference.
TEST(VertexTransform, EachOfTheEightLoopsWritesTheReferenceBytes)
{
    const VertexTransformSource src(3);
    const Matrix4x4f m = VtSkewedMatrix();
    const uint32_t kAllDefaults = kGfxTransformDefaultNormal | kGfxTransformDefaultColor |
                                  kGfxTransformDefaultTexCoord | kGfxTransformDefaultTangent;
    // The set with all defaults is also run with source normals and tangents, where those two
    // default flags must have no effect.
    const uint32_t flagSets[] = {0, kAllDefaults, kGfxTransformNormalsInverseTranspose,
                                 kAllDefaults | kGfxTransformNormalsInverseTranspose, kGfxTransformDefaultColor};
    for (int normals = 0; normals < 2; ++normals)
        for (int tangents = 0; tangents < 2; ++tangents)
            for (uint32_t flags : flagSets)
            {
                const std::vector<uint8_t> expected = VtReferenceVertices(m, 3, src, normals != 0, tangents != 0, flags);
                const std::vector<uint8_t> got =
                    VtTransform(m, 3, src.vertices.data(), normals ? kNormalOffset : -1, tangents ? kTangentOffset : -1,
                              kSourceStride, src.extra.data(), kExtraStride, kExtraSize, flags, expected.size());
                EXPECT_EQ(expected, got) << "normals " << normals << " tangents " << tangents << " flags " << flags;
            }
}

TEST(VertexTransform, UnalignedSourceAndDestinationGiveTheSameBytes)
{
    const VertexTransformSource src(3);
    // One extra byte in front puts every source float at an odd distance from the start of the
    // allocation. The destination is moved by 3 bytes, so source and destination are misaligned by
    // different amounts.
    std::vector<uint8_t> shifted(src.vertices.size() + 1);
    std::memcpy(shifted.data() + 1, src.vertices.data(), src.vertices.size());
    const Matrix4x4f m = VtSkewedMatrix();
    const std::vector<uint8_t> expected = VtReferenceVertices(m, 3, src, true, true, 0);
    EXPECT_EQ(expected, VtTransform(m, 3, shifted.data() + 1, kNormalOffset, kTangentOffset, kSourceStride,
                                  src.extra.data(), kExtraStride, kExtraSize, 0, expected.size(), 3));
}

// A negative offset means the channel is absent. Position 12, color 4 and texture coordinate 8
// make 24 bytes, which puts the color at 12 and the coordinate at 16.
TEST(VertexTransform, ColorAndTexCoordDefaultsOnPositionsOnlyMake24ByteVertices)
{
    const float positions[6] = {1.0f, 2.0f, 3.0f, -1.0f, -2.0f, -3.0f};
    const std::vector<uint8_t> got =
        VtTransform(Matrix4x4f(), 2, reinterpret_cast<const uint8_t*>(positions), -1, -1, 12, nullptr, 0, 0,
                  kGfxTransformDefaultColor | kGfxTransformDefaultTexCoord, 48);
    for (int v = 0; v < 2; ++v)
    {
        const size_t base = v * 24;
        EXPECT_EQ(std::vector<float>(positions + 3 * v, positions + 3 * v + 3), VtFloats(got, base, 3));
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(0xFF, got[base + 12 + b]);
        EXPECT_EQ(std::vector<float>({0.0f, 0.0f}), VtFloats(got, base + 16, 2));
    }
}

// Defaults are written as constants. Had they gone through the skewed matrix, the tangent (1, 0,
// 0) would come out as (2, 0, -1) and the normal (0, 0, 1) would change as well, with or without
// the inverse transpose.
TEST(VertexTransform, DefaultNormalAndTangentIgnoreTheMatrix)
{
    const float position[3] = {1.0f, 1.0f, 1.0f};
    const Matrix4x4f m = VtSkewedMatrix();
    const std::vector<uint8_t> normal =
        VtTransform(m, 1, reinterpret_cast<const uint8_t*>(position), -1, -1, 12, nullptr, 0, 0,
                  kGfxTransformDefaultNormal | kGfxTransformNormalsInverseTranspose, 24);
    EXPECT_EQ(std::vector<float>({0.0f, 0.0f, 1.0f}), VtFloats(normal, 12, 3));
    const std::vector<uint8_t> tangent =
        VtTransform(m, 1, reinterpret_cast<const uint8_t*>(position), -1, -1, 12, nullptr, 0, 0,
                  kGfxTransformDefaultTangent, 28);
    EXPECT_EQ(std::vector<float>({1.0f, 0.0f, 0.0f, 1.0f}), VtFloats(tangent, 12, 4));
}

// The size is rounded down to a multiple of four: 6 gives 4 and 3 gives 0. A null source copies
// nothing, even with a size of 8.
TEST(VertexTransform, TheCopiedBlockIsWholeWordsAndOnlyWithAnExtraSource)
{
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const uint8_t extra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const struct
    {
        const uint8_t* extra;
        size_t size, copied;
    } cases[] = {{extra, 6, 4}, {extra, 3, 0}, {extra, 8, 8}, {nullptr, 8, 0}};
    for (const auto& c : cases)
    {
        // The expected size includes only the rounded block, so a fifth byte copied for size 6
        // would land in the guard region and fail there.
        const std::vector<uint8_t> got = VtTransform(Matrix4x4f(), 1, reinterpret_cast<const uint8_t*>(position), -1, -1,
                                                   12, c.extra, 8, c.size, 0, 12 + c.copied);
        EXPECT_EQ(std::vector<uint8_t>(extra, extra + c.copied), std::vector<uint8_t>(got.begin() + 12, got.end()))
            << "size " << c.size;
    }
}

// Normal and tangent both start as (1, 0, 0). Under a scale of 2 along x the normal becomes 1/2
// and the tangent 2, neither is brought back to unit length, and the tangent's -1 is kept.
TEST(VertexTransform, InverseTransposeTurnsNormalsButNeverTangents)
{
    const float vertex[10] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 1.0f, 1.0f));
    const std::vector<uint8_t> got = VtTransform(scale, 1, reinterpret_cast<const uint8_t*>(vertex), 12, 24, 40, nullptr,
                                               0, 0, kGfxTransformNormalsInverseTranspose, 40);
    EXPECT_EQ(std::vector<float>({0.5f, 0.0f, 0.0f}), VtFloats(got, 12, 3));
    EXPECT_EQ(std::vector<float>({2.0f, 0.0f, 0.0f, -1.0f}), VtFloats(got, 24, 4));
}

// With an expected size of 0 the whole buffer is guard region, so the wrapper's own check is the
// test and its result can be dropped.
TEST(VertexTransform, ZeroVerticesWriteNothing)
{
    const VertexTransformSource src(1);
    VtTransform(VtSkewedMatrix(), 0, src.vertices.data(), kNormalOffset, kTangentOffset, kSourceStride, src.extra.data(),
              kExtraStride, kExtraSize, kGfxTransformDefaultColor, 0);
}

// The separate-array routine.

struct SeparateResult
{
    std::vector<uint8_t> bytes;
    // Bytes the routine moved the caller's destination pointer by.
    size_t advanced;
};

// A null pointer leaves a channel out of the output. The routine changes the destination variable
// it is given, so the start is taken from the buffer again to measure the advance.
SeparateResult TransformSeparate(const Matrix4x4f& m, uint32_t count, const float* positions, size_t positionStride,
                                 const float* normals, size_t normalStride, const uint8_t* colors, size_t colorStride,
                                 const float* uv0, size_t uv0Stride, const float* uv1, size_t uv1Stride,
                                 const float* tangents, size_t tangentStride, size_t expectedBytes)
{
    std::vector<uint8_t> buffer(expectedBytes + 64, kVtUntouched);
    uint8_t* destination = buffer.data();
    TransformVerticesStridedSeparatePointersREF(
        destination, m, count, reinterpret_cast<const uint8_t*>(positions), positionStride,
        reinterpret_cast<const uint8_t*>(normals), normalStride, colors, colorStride,
        reinterpret_cast<const uint8_t*>(uv0), uv0Stride, reinterpret_cast<const uint8_t*>(uv1), uv1Stride,
        reinterpret_cast<const uint8_t*>(tangents), tangentStride);
    for (size_t i = expectedBytes; i < buffer.size(); ++i)
        EXPECT_EQ(kVtUntouched, buffer[i]) << "byte " << i << " written beyond the vertices";
    return {std::vector<uint8_t>(buffer.begin(), buffer.begin() + expectedBytes), (size_t)(destination - buffer.data())};
}

// The first matrix column has length 2, and normals and tangents are multiplied by the matrix and
// then divided by that length. So (1, 0, 0) stays (1, 0, 0) while (0, 1, 0) shrinks to (0, 0.5,
// 0). Positions are not divided.
TEST(VertexTransformSeparate, NormalsAndTangentsAreDividedByTheXAxisLength)
{
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 1.0f, 1.0f));
    const float positions[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    const float normals[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    const float tangents[8] = {0.0f, 1.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    const SeparateResult r = TransformSeparate(scale, 2, positions, 12, normals, 12, nullptr, 0, nullptr, 0, nullptr, 0,
                                               tangents, 16, 2 * 40);
    EXPECT_EQ(80u, r.advanced);
    EXPECT_EQ(std::vector<float>({2.0f, 1.0f, 1.0f}), VtFloats(r.bytes, 0, 3));
    EXPECT_EQ(std::vector<float>({1.0f, 0.0f, 0.0f}), VtFloats(r.bytes, 12, 3));
    EXPECT_EQ(std::vector<float>({0.0f, 0.5f, 0.0f, -1.0f}), VtFloats(r.bytes, 24, 4));
    // The second vertex starts at byte 40, so its normal is at 40 + 12 and its tangent at 40 + 24.
    EXPECT_EQ(std::vector<float>({0.0f, 0.5f, 0.0f}), VtFloats(r.bytes, 52, 3));
    EXPECT_EQ(std::vector<float>({1.0f, 0.0f, 0.0f, 1.0f}), VtFloats(r.bytes, 64, 4));
}

// With a first column of length 0 there is nothing to divide by, so the normal (0, 1, 0) is only
// multiplied and keeps the scale as (0, 3, 0).
TEST(VertexTransformSeparate, AZeroFirstColumnUsesTheMatrixAsItIs)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(0.0f, 3.0f, 1.0f));
    const float position[3] = {1.0f, 1.0f, 1.0f};
    const float normal[3] = {0.0f, 1.0f, 0.0f};
    const SeparateResult r =
        TransformSeparate(m, 1, position, 12, normal, 12, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 24);
    EXPECT_EQ(std::vector<float>({0.0f, 3.0f, 1.0f}), VtFloats(r.bytes, 0, 3));
    EXPECT_EQ(std::vector<float>({0.0f, 3.0f, 0.0f}), VtFloats(r.bytes, 12, 3));
}

// Without normals and tangents a vertex is position 12, color 4 and two coordinate pairs of 8, 32
// bytes in all. Color and uv1 have stride 0 and a single element, which both vertices must read;
// uv0 steps by 8 and differs between them.
TEST(VertexTransformSeparate, ChannelsFollowInOrderAndAZeroStrideRepeatsOneValue)
{
    Matrix4x4f move;
    move.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    const float positions[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    const uint8_t color[4] = {1, 2, 3, 4};
    const float uv0[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float uv1[2] = {-1.0f, -2.0f};
    const SeparateResult r =
        TransformSeparate(move, 2, positions, 12, nullptr, 0, color, 0, uv0, 8, uv1, 0, nullptr, 0, 2 * 32);
    EXPECT_EQ(64u, r.advanced);
    for (int v = 0; v < 2; ++v)
    {
        const size_t base = v * 32;
        EXPECT_EQ(std::vector<float>({10.0f + positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]}),
                  VtFloats(r.bytes, base, 3));
        EXPECT_EQ(std::vector<uint8_t>(color, color + 4),
                  std::vector<uint8_t>(r.bytes.begin() + base + 12, r.bytes.begin() + base + 16));
        EXPECT_EQ(std::vector<float>({uv0[2 * v], uv0[2 * v + 1]}), VtFloats(r.bytes, base + 16, 2));
        EXPECT_EQ(std::vector<float>({-1.0f, -2.0f}), VtFloats(r.bytes, base + 24, 2));
    }
}

// The pointers are valid but the count is 0, so neither the buffer nor the destination pointer may
// change.
TEST(VertexTransformSeparate, ZeroVerticesLeaveTheDestinationWhereItWas)
{
    const float position[3] = {1.0f, 1.0f, 1.0f};
    const SeparateResult r =
        TransformSeparate(Matrix4x4f(), 0, position, 12, position, 12, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(0u, r.advanced);
}
}
