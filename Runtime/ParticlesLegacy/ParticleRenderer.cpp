/*
 * Turns the emitter's particles into view-space quads and draws them with one call. The emitter's
 * update puts the renderer in its manager's list; UpdateRenderer then sets visibility and marks
 * the bounds dirty, UpdateTransformInfo rebuilds them, and Render reads the particles straight
 * from the emitter, without a copy of its own. The sorted mode reorders that shared array in
 * place. The table of texture frames is owned here and derived from the tile counts or set by a
 * caller; an empty table means the whole texture.
 */
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticlesLegacy/ParticleEmitter.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
const TransferMetaFlags kLegacyRendererSettingFlags = (TransferMetaFlags)0x800;
/// Half the diagonal of a unit square: the pad that holds any turned quad.
const float kLegacyQuadPad = 0.70710677f;

/// One vertex of a particle quad: view-space corner, normal, colour, uv.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    uint32_t color;
    float u, v;
};
// 12 + 12 + 4 + 8 bytes with no padding. The size is the stride given to GetChunk, so the struct
// and the vertex format must change together.
static_assert(sizeof(LegacyParticleVertex) == 36, "a particle vertex is 36 bytes");

// Picks the vertex format and is passed again to DrawChunk, so both describe the same channels.
const uint32_t kLegacyParticleChannelMask = 15;

/// The particle vertex format: position, normal, colour and uv 0 in one stream.
MeshVertexFormat* gParticleVertexFormat = nullptr;
VertexDeclaration* gParticleVertexDeclaration = nullptr;
uint32_t gParticleVertexDeclarationSource = 0xFFFFFFFFu;

// Keeps the last declaration and asks the format for another one when the channels' source mask
// changes.
VertexDeclaration* LegacyParticleDeclaration(uint32_t sourceMask)
{
    if (gParticleVertexFormat == nullptr)
        gParticleVertexFormat = GetMeshVertexFormatManager().GetDefault(kLegacyParticleChannelMask);
    if (gParticleVertexFormat == nullptr)
        return nullptr;
    if (gParticleVertexDeclaration == nullptr || gParticleVertexDeclarationSource != sourceMask)
    {
        gParticleVertexDeclaration = gParticleVertexFormat->GetVertexDeclaration(sourceMask);
        gParticleVertexDeclarationSource = sourceMask;
    }
    return gParticleVertexDeclaration;
}

/// The byte size of count frames, 0 when it cannot be allocated.
size_t LegacyFrameBytes(int64_t count)
{
    if (count <= 0)
        return 0;
    const uint64_t limit = std::numeric_limits<size_t>::max() / sizeof(RectT<float>);
    // Far above any sheet a texture can hold; keeps the allocator from being asked for absurd sizes.
    const uint64_t sane = 1ull << 20;
    // At most 1048576 frames, as in a sheet of 1024 by 1024 tiles, which take 16 bytes each.
    if ((uint64_t)count > limit || (uint64_t)count > sane)
        return 0;
    return (size_t)count * sizeof(RectT<float>);
}

/// The four vertices of one quad, Q0 taking the rectangle's top-left corner.
inline void LegacyWriteQuad(LegacyParticleVertex* out, Vector3f q0, Vector3f q1, Vector3f q2, Vector3f q3,
                            uint32_t color, const RectT<float>& uv)
{
    // Points back at the viewer, because the corners are in view space, where the camera looks
    // down negative z.
    const Vector3f normal(0.0f, 0.0f, 1.0f);
    // v grows upwards, so the upper edge of the frame is y plus height.
    const float right = uv.x + uv.width, top = uv.y + uv.height;
    out[0] = {q0, normal, color, uv.x, top};
    out[1] = {q1, normal, color, right, top};
    out[2] = {q2, normal, color, right, uv.y};
    out[3] = {q3, normal, color, uv.x, uv.y};
}

/// The third row of m applied to p without the translation.
inline float LegacyViewDepth(const Matrix4x4f& m, const Vector3f& p)
{
    // The translation would add the same amount to each depth and cannot change their order.
    return m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z;
}

/// Finishes a back-to-front order by a sort of (depth, place) keys and one
/// gather of the records. False, with nothing moved, when a depth is NaN (it
/// orders against nothing, so only the exchanges say where it ends) or the
/// scratch cannot be had.
bool LegacySortRestByDepth(ParticleArray& particles, float* depth)
{
    const size_t n = particles.size();
    // Checked before anything is allocated or moved, so the caller can carry on with its
    // exchanges.
    for (size_t i = 0; i < n; ++i)
        if (std::isnan(depth[i]))
            return false;
    uint64_t* keys = static_cast<uint64_t*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, n * sizeof(uint64_t), 16));
    Particle* gathered = static_cast<Particle*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, n * sizeof(Particle), 16));
    const bool ready = keys != nullptr && gathered != nullptr;
    if (ready)
    {
        for (size_t i = 0; i < n; ++i)
        {
            uint32_t bits;
            // Copies the bits because reading a float through an integer pointer would break the
            // aliasing rules.
            std::memcpy(&bits, &depth[i], sizeof(bits));
            // The shift drops the sign bit, so both zeros pass the test and get the same key.
            if ((bits << 1) == 0)
                bits = 0; // -0 and +0 are equal depths
            // Unsigned order of the bits is the order of the floats.
            bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
            // The depth fills the high half and the place the low half, so equal depths keep their
            // order although std::sort is not stable. Depths -2, -1 and 1 give high halves
            // 0x3FFFFFFF, 0x407FFFFF and 0xBF800000, which rise in that order.
            keys[i] = ((uint64_t)bits << 32) | (uint64_t)i;
        }
        std::sort(keys, keys + n);
        const Particle* source = particles.data();
        // The cast keeps the low half of the key, the record's old place.
        for (size_t i = 0; i < n; ++i)
            gathered[i] = source[(uint32_t)keys[i]];
        // A byte copy, so Particle has to stay trivially copyable. The depth array is not
        // reordered; the caller returns at once and has no more use for it.
        std::memcpy(particles.data(), gathered, n * sizeof(Particle));
    }
    // Either allocation may have failed alone, so each is released on its own.
    if (keys != nullptr)
        ORVEL_FREE(kMemTempAlloc, keys);
    if (gathered != nullptr)
        ORVEL_FREE(kMemTempAlloc, gathered);
    return ready;
}

/// Back to front by depth, exchanging the records; steps back after each
/// exchange, close to linear on the nearly sorted order the emitter keeps from
/// frame to frame. An order far from sorted needs exchanges in the square of
/// the count: past a budget of about two a particle the rest is sorted by keys.
/// The exchanges only swap strictly greater neighbours, so equal depths are
/// still in their first order and the keys' order (depth, then place) is the
/// one the exchanges would have reached.
void LegacySortByDepth(ParticleArray& particles, float* depth)
{
    const int n = (int)particles.size();
    // 100 particles may make 263 exchanges; the next one goes to the keyed sort.
    int64_t budget = 2 * (int64_t)n + 64;
    int i = 0;
    while (i < n - 1)
    {
        // Smaller depths go first, and with the camera looking down negative z those are the
        // farthest. Depths -1, -3, -2 become -3, -1, -2, then -3, -2, -1.
        if (depth[i] > depth[i + 1])
        {
            // Reaches zero once. If the keyed sort refuses, the budget goes negative and the
            // exchanges run to the end.
            if (--budget == 0 && LegacySortRestByDepth(particles, depth))
                return;
            std::swap(depth[i], depth[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            // A swap may have put the left record out of order with the one before it, so the walk
            // steps back. At the start there is none before it, and the pair just swapped is in
            // order, so it goes on to 1.
            i = i > 0 ? i - 1 : 1;
        }
        else
            ++i;
    }
}
}

ParticleRenderer::ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererParticle, label, mode)
    , m_CameraVelocityScale(0.0f)
    , m_StretchParticles(kBillboard)
    , m_LengthScale(2.0f)
    , m_VelocityScale(0.0f)
    , m_MaxParticleSize(0.25f)
    , m_UVFrames(nullptr)
    , m_NumUVFrames(0)
{
    // Hidden until UpdateRenderer finds an emitter with particles.
    SetVisible(false);
}

ParticleRenderer::~ParticleRenderer()
{
    // ThreadedCleanup releases the table as well; the second call finds a null pointer and does
    // nothing.
    ReleaseUVFrames();
}

void ParticleRenderer::Reset()
{
    Super::Reset();
    m_CameraVelocityScale = 0.0f;
    m_StretchParticles = kBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The frame table is not serialised, so it is rebuilt from the loaded tile counts. This also
    // replaces a table given through SetUVFrames.
    GenerateUVFrames();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = std::max(m_MaxParticleSize, 0.0f);
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    // A negative number of cycles would make the frame index in Render negative.
    m_UVAnimation.cycles = std::max(m_UVAnimation.cycles, 0.0f);
}

void ParticleRenderer::ThreadedCleanup()
{
    ReleaseUVFrames();
}

// Frames.

void ParticleRenderer::ReleaseUVFrames()
{
    if (m_UVFrames != nullptr)
        ORVEL_FREE(kMemParticles, m_UVFrames);
    // Pointer and count are cleared together: Render tests the count alone before reading the
    // table.
    m_UVFrames = nullptr;
    m_NumUVFrames = 0;
}

bool ParticleRenderer::AllocateUVFrames(int count)
{
    ReleaseUVFrames();
    const size_t bytes = LegacyFrameBytes(count);
    if (bytes == 0)
        return false;
    // Asks for null on failure, so a table that cannot be had costs the animation and not the
    // program.
    m_UVFrames = static_cast<RectT<float>*>(
        malloc_internal(bytes, 16, kMemParticles, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (m_UVFrames == nullptr)
        return false;
    // Set after the allocation has succeeded, so a count above 0 implies a valid table.
    m_NumUVFrames = count;
    return true;
}

void ParticleRenderer::GenerateUVFrames()
{
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    // Multiplied in 64 bits: 65536 by 65536 tiles would overflow an int before the range test
    // below.
    const int64_t xTiles = m_UVAnimation.xTile, yTiles = m_UVAnimation.yTile;
    const int64_t count = xTiles * yTiles;
    ReleaseUVFrames();
    // A single tile is the whole texture, which Render uses when there is no table.
    if (count == 1 || count > std::numeric_limits<int>::max() || !AllocateUVFrames((int)count))
        return;
    const float width = 1.0f / (float)xTiles, height = 1.0f / (float)yTiles;
    for (int64_t i = 0; i < count; ++i)
    {
        RectT<float>& frame = m_UVFrames[i];
        frame.x = (float)(i % xTiles) * width;
        // Frames run from left to right and from the top row down, while v grows upwards. With 4
        // by 2 tiles, frame 5 has x = 1 * 0.25 and y = 1 - 0.5 - 1 * 0.5 = 0, the second tile of
        // the bottom row.
        frame.y = 1.0f - height - (float)(i / xTiles) * height;
        frame.width = width;
        frame.height = height;
    }
}

void ParticleRenderer::SetUVFrames(const RectT<float>* frames, int count)
{
    // Released first, so a null pointer or a count of 0 returns to the whole texture. The frames
    // are copied, and the caller keeps its array.
    ReleaseUVFrames();
    if (count <= 0 || frames == nullptr || !AllocateUVFrames(count))
        return;
    std::memcpy(m_UVFrames, frames, (size_t)count * sizeof(RectT<float>));
}

void ParticleRenderer::SetUVAnimationXTile(int tiles)
{
    tiles = std::max(tiles, 1);
    // An unchanged count returns early and so leaves a table from SetUVFrames in place; a new
    // count replaces it with the generated grid.
    if (tiles == m_UVAnimation.xTile)
        return;
    m_UVAnimation.xTile = tiles;
    GenerateUVFrames();
}

void ParticleRenderer::SetUVAnimationYTile(int tiles)
{
    tiles = std::max(tiles, 1);
    if (tiles == m_UVAnimation.yTile)
        return;
    m_UVAnimation.yTile = tiles;
    GenerateUVFrames();
}

void ParticleRenderer::SetUVAnimationCycles(float cycles)
{
    // Needs no new table, since the cycles are read when the frame index is worked out in Render.
    m_UVAnimation.cycles = std::max(cycles, 0.0f);
}

// Updates and bounds.

ParticleEmitter* ParticleRenderer::FindEmitter() const
{
    Orvel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    // ParticleEmitter is abstract, so the component found is one of its subclasses. It is looked
    // up on each call and no pointer is stored, so a removed emitter is noticed.
    return static_cast<ParticleEmitter*>(go->QueryComponentImplementation(ClassTraits_ParticleEmitter::kClassID));
}

void ParticleRenderer::UpdateParticleRenderer()
{
    // Called at the end of each emitter update, which puts back a renderer that left the list for
    // lack of an emitter.
    UpdateManagerState(true);
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = FindEmitter())
    {
        const bool hasParticles = !emitter->GetParticles().empty();
        SetVisible(hasParticles);
        // The particles move from frame to frame, so the bounds are marked for a rebuild even when
        // the transform stands still.
        if (hasParticles)
            BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Super::UpdateRenderer();
}

// Adds the tail of each stretched quad, which lies behind the particle and so outside the box of
// the positions.
void ParticleRenderer::AdjustBoundsForStretch(const ParticleEmitter& emitter, MinMaxAABB& bounds) const
{
    for (const Particle& p : emitter.GetParticles())
    {
        const float speedSq = SqrMagnitude(p.velocity);
        // The same threshold as in Render, where slower particles are not stretched; it also keeps
        // the division below away from zero.
        if (!(speedSq > 1e-5f))
            continue;
        const float speed = std::sqrt(speedSq);
        // At velocity (4, 0, 0), size 0.5, length scale 2 and velocity scale 0 the factor is 2 *
        // 0.5 / 4 = 0.25, so the tail is 1 unit behind.
        bounds.Encapsulate(p.position - p.velocity * (m_LengthScale * p.size / speed + m_VelocityScale));
    }
}

void ParticleRenderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    if (m_TransformDirty)
        m_TransformInfo.transformType = (uint32_t)transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    // The matrix and the bounds have separate flags, so moving particles do not force the matrix
    // to be computed again.
    if (!m_BoundsDirty)
        return;
    const ParticleEmitter* emitter = FindEmitter();
    if (emitter == nullptr || emitter->GetParticles().empty())
    {
        m_TransformInfo.worldAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        m_TransformInfo.localAABB = m_TransformInfo.worldAABB;
        return;
    }
    const PrivateParticleInfo& info = emitter->GetPrivateInfo();
    // A copy, so that the stretch and the padding do not pile up in the emitter's own bounds.
    MinMaxAABB bounds = info.aabb;
    if (m_StretchParticles == kStretched)
        AdjustBoundsForStretch(*emitter, bounds);
    // The bounds hold particle centres. The largest size times half a diagonal covers a quad at
    // any rotation: size 2 needs about 1.41 on each side.
    const float pad = kLegacyQuadPad * info.maxParticleSize;
    bounds.m_Min -= Vector3f(pad, pad, pad);
    bounds.m_Max += Vector3f(pad, pad, pad);
    // AABB takes a centre and half sizes, not two corners.
    const AABB box((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
    // The box is in the space the particles live in, and the other one is derived from it by
    // position and rotation without scale, as Render also ignores the scale.
    if (info.useWorldSpace)
    {
        m_TransformInfo.worldAABB = box;
        InverseTransformAABB(box, transform.GetPosition(), transform.GetRotation(), m_TransformInfo.localAABB);
    }
    else
    {
        m_TransformInfo.localAABB = box;
        TransformAABB(box, transform.GetPosition(), transform.GetRotation(), m_TransformInfo.worldAABB);
    }
}

// Drawing.

void ParticleRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    (void)subsetIndex;
    ParticleEmitter* emitter = FindEmitter();
    if (emitter == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    ParticleArray& particles = emitter->GetParticles();
    if (particles.empty())
        return;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr || camera->GetGameObjectPtr() == nullptr)
        return;
    Transform* cameraTransform = camera->GetGameObject().QueryComponentTransform();
    if (cameraTransform == nullptr)
        return;
    Transform& transform = GetTransform();
    const PrivateParticleInfo& info = emitter->GetPrivateInfo();
    const int mode = m_StretchParticles;

    // The plane of the flat modes.
    Vector3f right(1.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    // Upright quads keep the world's y axis as up and turn about it with the camera.
    if (mode == kVerticalBillboard)
    {
        // The camera's rotation applied to (0, 0, 1).
        const Quaternionf r = cameraTransform->GetRotation();
        const Vector3f forward(2.0f * (r.x * r.z + r.w * r.y), 2.0f * (r.y * r.z - r.w * r.x),
                               1.0f - 2.0f * (r.x * r.x + r.y * r.y));
        // The cross product of world up and forward, level by construction: forward (0, 0, 1)
        // gives (1, 0, 0).
        const Vector3f flat(forward.z, 0.0f, -forward.x);
        const float length = Magnitude(flat);
        // Looking straight up or down leaves no level direction; the zero vector then collapses
        // the quads to lines and avoids a division by zero.
        right = length > Vector3f::epsilon ? flat / length : Vector3f(0.0f, 0.0f, 0.0f);
        up = Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Particle space to view space, and the camera's velocity in particle space.
    Matrix4x4f toView;
    Vector3f cameraVelocity;
    if (info.useWorldSpace)
    {
        toView = device.GetViewMatrix();
        cameraVelocity = camera->GetVelocity();
    }
    else
    {
        // Local particles go through the transform first and then the view. Its scale is left out,
        // so scaling the object changes neither their positions nor their sizes.
        const Matrix4x4f noScale = transform.GetLocalToWorldMatrixNoScale();
        MultiplyMatrices4x4(&device.GetViewMatrix(), &noScale, &toView);
        // Turned into particle space because it is subtracted from particle velocities below.
        cameraVelocity = transform.InverseTransformDirection(camera->GetVelocity());
    }

    const float viewWidth = camera->CalculateFarPlaneWorldSpaceLength() * m_MaxParticleSize;
    const bool orthographic = camera->GetOrthographic();
    // Negative because depths in front of the camera are negative. With a far plane 100 long at
    // distance 100 and a maximum size of 0.25, the limit is 25 at the far plane and 1 at z = -4.
    // An orthographic view has the same limit at all depths.
    const float perDepth = -viewWidth / camera->GetFar();
    auto maxSize = [&](float z) { return orthographic ? viewWidth : perDepth * z; };

    const int count = (int)particles.size();
    // Sorts the emitter's own array, so the next frame starts from nearly the right order and few
    // exchanges are needed.
    if (mode == kSortedBillboard && count > 1)
    {
        const size_t scratchBytes = 4 * (size_t)count + 15;
        // The limit admits up to 496 particles, exactly the number of floats in stackDepth; the
        // two expressions must change together.
        const bool onStack = scratchBytes <= 1999;
        alignas(16) float stackDepth[(1999 - 15) / 4];
        float* depth = onStack ? stackDepth : static_cast<float*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, 4 * (size_t)count, 16));
        // Without scratch memory the particles are still drawn, in the order they have.
        if (depth != nullptr)
        {
            for (int i = 0; i < count; ++i)
                depth[i] = LegacyViewDepth(toView, particles[i].position);
            LegacySortByDepth(particles, depth);
            if (!onStack)
                ORVEL_FREE(kMemTempAlloc, depth);
        }
    }

    // Frames shown over a whole life: 8 frames and 1.5 cycles give 12.
    const int totalFrames = (int)((float)m_NumUVFrames * m_UVAnimation.cycles);
    // Settings as locals: the vertex stores below could otherwise alias them.
    const int numFrames = m_NumUVFrames;
    const RectT<float>* frames = m_UVFrames;
    const float cameraVelocityShare = m_CameraVelocityScale;
    const float velocityScale = m_VelocityScale;
    const float lengthScale = m_LengthScale;
    const Particle* source = particles.data();

    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // Four vertices for each particle, so each pass of the loop below has to write exactly one
    // quad, whatever the mode.
    const uint32_t vertexCount = 4 * (uint32_t)count;
    if (!vbo.GetChunk(sizeof(LegacyParticleVertex), vertexCount, 0, kPrimitiveQuads, &chunk) ||
        chunk.vertexData == nullptr)
        return;
    LegacyParticleVertex* out = reinterpret_cast<LegacyParticleVertex*>(chunk.vertexData);
    const bool swizzle = GetGraphicsCaps().needsToSwizzleVertexColors;

    for (int i = 0; i < count; ++i, out += 4)
    {
        const Particle& p = source[i];

        RectT<float> uv(0.0f, 0.0f, 1.0f, 1.0f);
        if (numFrames > 0)
        {
            // The share of life left, 1 at birth and 0 at the end.
            float f = p.energy / p.startEnergy;
            int index = 0;
            // False for NaN alone, as 0 / 0 gives; such a particle shows frame 0, since converting
            // NaN to an int is undefined.
            if (f == f)
            {
                // The energy of a new particle may lie slightly above startEnergy, which would
                // make the index negative.
                f = std::min(std::max(f, 0.0f), 1.0f);
                // With 8 frames and 2 cycles, a quarter of life left gives 0.75 * 16 = 12, and 12
                // % 8 = 4. The remainder also keeps the index inside the table when f reaches 0.
                index = (int)((1.0f - f) * (float)totalFrames) % numFrames;
            }
            uv = frames[index];
        }
        ColorRGBA32 color = p.color;
        // Done on a local copy, so the stored colour keeps its channel order for the next draw.
        if (swizzle)
            std::swap(color.r, color.b);
        uint32_t packed;
        std::memcpy(&packed, &color, sizeof(packed));

        switch (mode)
        {
            case kBillboard:
            case kSortedBillboard:
            {
                // Corners are offset after the move to view space, so the quad faces the camera
                // whatever the transforms are.
                const Vector3f c = toView.MultiplyPoint3(p.position);
                const float h = 0.5f * std::min(maxSize(c.z), p.size);
                // Gives the same corners as the general case with sine 0 and cosine 1, but saves
                // both calls.
                if (p.rotation == 0.0f)
                {
                    LegacyWriteQuad(out, Vector3f(c.x - h, c.y + h, c.z), Vector3f(c.x + h, c.y + h, c.z),
                                    Vector3f(c.x + h, c.y - h, c.z), Vector3f(c.x - h, c.y - h, c.z), packed, uv);
                }
                else
                {
                    const float s = std::sin(p.rotation), k = std::cos(p.rotation);
                    // A positive rotation turns clockwise on screen: at a quarter turn s is 1 and
                    // k is 0, and the first corner moves from the upper left to the upper right.
                    LegacyWriteQuad(out, Vector3f(c.x + h * (-k + s), c.y + h * (k + s), c.z),
                                    Vector3f(c.x + h * (k + s), c.y + h * (k - s), c.z),
                                    Vector3f(c.x + h * (k - s), c.y + h * (-k - s), c.z),
                                    Vector3f(c.x + h * (-k - s), c.y + h * (s - k), c.z), packed, uv);
                }
                break;
            }
            case kStretchedAhead:
            case kStretched:
            {
                const Vector3f velocity = p.velocity - cameraVelocity * cameraVelocityShare;
                const float speedSq = SqrMagnitude(velocity);
                // Multiplied by the velocity, this gives a length of lengthScale * size +
                // velocityScale * speed. Speed 4, size 0.5 and scales 2 and 0.1 give t = 0.35 and
                // a length of 1.4. Almost still particles get 0, which avoids dividing by a tiny
                // speed.
                const float t = speedSq <= 1e-5f ? 0.0f : velocityScale + lengthScale * p.size / std::sqrt(speedSq);
                const Vector3f a = toView.MultiplyPoint3(p.position);
                if (mode == kStretchedAhead)
                {
                    const Vector3f b = toView.MultiplyPoint3(p.position + velocity * t);
                    float dx = b.x - a.x, dy = b.y - a.y;
                    // A streak along the view direction has almost no direction on screen, so the
                    // x axis stands in and the division below stays valid.
                    if (dx * dx + dy * dy < 1e-5f)
                        dx = 1.0f, dy = 0.0f;
                    // Half the width divided by the length of (dx, dy), so the perpendicular (-dy,
                    // dx) needs no separate normalising.
                    const float w = 0.5f * std::min(maxSize(b.z), p.size) / std::sqrt(dx * dx + dy * dy);
                    LegacyWriteQuad(out, Vector3f(a.x - dy * w, a.y + dx * w, a.z), Vector3f(b.x - dy * w, b.y + dx * w, b.z),
                                    Vector3f(b.x + dy * w, b.y - dx * w, b.z), Vector3f(a.x + dy * w, a.y - dx * w, a.z),
                                    packed, uv);
                }
                else
                {
                    // This mode trails behind the particle, where the other one reaches ahead;
                    // AdjustBoundsForStretch extends the bounds on this side.
                    const Vector3f b = toView.MultiplyPoint3(p.position - velocity * t);
                    const Vector3f e = a - b;
                    // The x and y of the cross product of a and e. The camera is the origin of
                    // view space, so this is perpendicular to both the line of sight and the
                    // streak, and the quad's width faces the viewer.
                    const float nx = a.y * e.z - a.z * e.y, ny = a.z * e.x - a.x * e.z;
                    const float length = std::sqrt(nx * nx + ny * ny);
                    float ox = 0.0f, oy = 0.0f;
                    // Zero when the particle has no stretch or the streak points at the camera;
                    // the offsets stay 0 and the quad has no area.
                    if (length != 0.0f)
                    {
                        const float w = 0.5f * std::min(maxSize(b.z), p.size) / length;
                        ox = nx * w, oy = ny * w;
                    }
                    LegacyWriteQuad(out, Vector3f(a.x + ox, a.y + oy, a.z), Vector3f(b.x + ox, b.y + oy, b.z),
                                    Vector3f(b.x - ox, b.y - oy, b.z), Vector3f(a.x - ox, a.y - oy, a.z), packed, uv);
                }
                break;
            }
            case kHorizontalBillboard:
            case kVerticalBillboard:
            {
                const Vector3f c = toView.MultiplyPoint3(p.position);
                // A quad lying in the plane can reach deeper than its centre, by at most half its
                // diagonal, so the size limit is taken at that farther depth.
                const float h = 0.5f * std::min(maxSize(c.z - kLegacyQuadPad * p.size), p.size);
                const bool turned = p.rotation != 0.0f;
                const float s = turned ? std::sin(p.rotation) : 0.0f, k = turned ? std::cos(p.rotation) : 1.0f;
                // Each corner offset (x, y) in the (R, U) basis, turned from R towards U.
                auto corner = [&](float x, float y) {
                    // The offset is applied in particle space and each corner is transformed
                    // alone, because these quads keep their plane and do not face the camera.
                    return toView.MultiplyPoint3(p.position + right * (x * k - y * s) + up * (x * s + y * k));
                };
                LegacyWriteQuad(out, corner(-h, h), corner(h, h), corner(h, -h), corner(-h, -h), packed, uv);
                break;
            }
            default:
            {
                // No shape for this mode: a zero-area quad keeps the chunk's count.
                const Vector3f c = toView.MultiplyPoint3(p.position);
                LegacyWriteQuad(out, c, c, c, c, packed, uv);
                break;
            }
        }
    }
    vbo.ReleaseChunk(chunk, vertexCount, 0);
    // A copy, taken before the matrix is replaced. The vertices are already in view space, so the
    // draw needs an identity view or they would be transformed twice.
    const Matrix4x4f savedView = device.GetViewMatrix();
    device.SetViewMatrix(Matrix4x4f::identity);
    if (const ShaderPropertySheet* properties = GetCustomProperties())
        device.SetShaderPropertiesShared(*properties);
    vbo.DrawChunk(chunk, channels, kLegacyParticleChannelMask, LegacyParticleDeclaration(channels.GetSourceMap()),
                  nullptr);
    // Put back so that later draws on this device see the camera's view again.
    device.SetViewMatrix(savedView);
}

// Serialization.

template<class TransferFunction>
void ParticleRenderer::UVAnimation::Transfer(TransferFunction& transfer)
{
    // These strings are the stored keys, spaces included, and must stay as they are.
    transfer.Transfer(xTile, "x Tile", kLegacyRendererSettingFlags);
    transfer.Transfer(yTile, "y Tile", kLegacyRendererSettingFlags);
    transfer.Transfer(cycles, "cycles", kLegacyRendererSettingFlags);
}

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", kLegacyRendererSettingFlags);
    transfer.Transfer(m_LengthScale, "m_LengthScale", kLegacyRendererSettingFlags);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    // Older data holds a single tile count in place of the nested block. It goes into xTile, yTile
    // keeps its value, and AwakeFromLoad then builds the frames. Writing uses the nested form.
    if (transfer.IsReading() && !transfer.IsCurrentVersion())
        transfer.Transfer(m_UVAnimation.xTile, "m_AnimatedTextureCount");
    else
        transfer.Transfer(m_UVAnimation, "UV Animation");
}

IMPLEMENT_OBJECT_CLASS(ParticleRenderer, ParticleRenderer)
IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)
