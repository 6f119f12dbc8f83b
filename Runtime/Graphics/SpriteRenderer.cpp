#include "Runtime/Graphics/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/OrvelPropertySheetTransfer.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

static_assert(sizeof(SpriteRendererGeometryJob::Entry) == 64, "an entry is one cache line");
static_assert(offsetof(SpriteRendererGeometryJob, vertexData) == offsetof(GeometryJobData, vertexData) &&
                  offsetof(SpriteRendererGeometryJob, indexData) == offsetof(GeometryJobData, indexData) &&
                  offsetof(SpriteRendererGeometryJob, indexBase) == sizeof(GeometryJobData),
              "the scheduler writes a geometry job's first three words");

namespace
{
Orvel::Material* gDefaultSpriteMaterial = nullptr;
Lumora::FastPropertyName gSpriteMainTex;
Lumora::FastPropertyName gSpriteAlphaTex;
Lumora::FastPropertyName gSpriteAlphaSplitEnabled;
Lumora::FastPropertyName gSpriteMainTexTexelSize;

/// A batched pass draws at most this many vertices (16-bit indices, with room to spare).
const uint32_t kSpriteBatchMaxVertices = 32767;
const uint32_t kSpriteBatchMaxJobs = 128;
/// How many entries ahead a batch job asks for the entry it writes next.
const uint32_t kSpriteJobPrefetchEntries = 4;
/// How far ahead of its cursors a job of item entries asks for the chunk's
/// lines (four quads' vertices, eight quads' indices).
const uint32_t kSpriteJobPrefetchVertexBytes = 384;
const uint32_t kSpriteJobPrefetchIndices = 48;
/// The jobs of a pass the main thread keeps when the workers write the rest
/// (see RenderMultiple).
inline uint32_t MainThreadJobsOf(uint32_t jobs, uint32_t workers)
{
    return jobs * (workers + 2) / (3 * workers + 2);
}
/// The jobs a pass over the remaining items is planned with (a pass may end
/// sooner, at the vertex limit).
inline uint32_t ExpectedJobsOfPass(uint32_t remaining)
{
    return std::min<uint32_t>(kSpriteBatchMaxJobs, (remaining + SpriteRendererGeometryJob::kMaxEntries - 1) /
                                                       SpriteRendererGeometryJob::kMaxEntries);
}
/// What the workers are told the fill before a batch's jobs takes at most:
/// a start and a rate, within a bound.
const uint32_t kSpriteAnnouncedFillMicroseconds = 20;
const uint32_t kSpriteFillItemsPerMicrosecond = 100;
const uint32_t kSpriteAnnouncedFillMostMicroseconds = 400;
/// How many items ahead the batch fill asks for a renderer's fields.
const uint32_t kSpriteFillPrefetchDistance = 8;

void LoadDefaultSpriteMaterial()
{
    gDefaultSpriteMaterial = dynamic_cast<Orvel::Material*>(
        GetBuiltinResourceManager().GetResource(ClassTraits_Material::kClassID, "Sprites-Default.mat"));
}

bool FitSpriteOf(Orvel::GameObject& gameObject, UI::SpriteFit& fit)
{
    Orvel::Component* found = gameObject.QueryComponentExactTypeImplementation(ClassTraits_SpriteRenderer::kClassID);
    if (found == nullptr)
        return false;
    Sprite* sprite = static_cast<SpriteRenderer*>(found)->GetSprite();
    fit.hasSprite = sprite != nullptr;
    if (sprite != nullptr)
    {
        fit.size = Vector2f(sprite->m_Rect.width / sprite->m_PixelsToUnits, sprite->m_Rect.height / sprite->m_PixelsToUnits);
        fit.bounds = sprite->GetBounds();
    }
    return true;
}

/// The job function the device's scheduler calls with a job's data.
void SpriteGeometryJobEntry(void* data)
{
    SpriteRendererGeometryJob* job = static_cast<SpriteRendererGeometryJob*>(data);
    if (job->writtenByMainThread == 0)
        SpriteRenderer::RenderGeometryJob(job);
}

/// Post-multiplies the mirroring into a matrix: negated x and y axes.
void ApplySpriteFlips(Matrix4x4f& matrix, bool flipX, bool flipY)
{
    for (int row = 0; row < 4; ++row)
    {
        if (flipX)
            matrix.Get(row, 0) = -matrix.Get(row, 0);
        if (flipY)
            matrix.Get(row, 1) = -matrix.Get(row, 1);
    }
}
}

void SpriteRenderer::InitializeClass()
{
    UI::SetSpriteFitSource(&FitSpriteOf);
    SpriteHooks::SetReloadAll(&Sprite::ReloadAll);
    gSpriteMainTex.Init("_MainTex");
    gSpriteAlphaTex.Init("_AlphaTex");
    gSpriteAlphaSplitEnabled.Init("_AlphaSplitEnabled");
    gSpriteMainTexTexelSize.Init("_MainTex_TexelSize");
    GlobalCallbacks::Get().initializedEngineGraphics.RegisterOnce(&LoadDefaultSpriteMaterial);
    InitializeSpriteRendererAnimationBindingInterface();
}

void SpriteRenderer::CleanupClass()
{
    CleanupSpriteRendererAnimationBindingInterface();
    gDefaultSpriteMaterial = nullptr;
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&LoadDefaultSpriteMaterial);
    SpriteHooks::SetReloadAll(nullptr);
    UI::SetSpriteFitSource(nullptr);
}

Orvel::Material* SpriteRenderer::GetDefaultSpriteMaterial()
{
    return gDefaultSpriteMaterial;
}

SpriteRenderer::SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererSprite, label, mode), m_Sprite(), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_FlipX(false), m_FlipY(false)
{
    m_CastShadows = 0;
    m_ReceiveShadows = 0;
    m_UseLightProbes = 0;
    m_ReflectionProbeUsage = 0;
}

SpriteRenderer::~SpriteRenderer()
{
}

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
}

void SpriteRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    BoundsChanged();
    SetupProperties();
}

void SpriteRenderer::SmartReset()
{
    SetMaterialCount(1);
    SetMaterial(PPtr<Orvel::Material>(gDefaultSpriteMaterial), 0);
}

Sprite* SpriteRenderer::GetSprite() const
{
    return m_Sprite;
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    BoundsChanged();
    SetupProperties();
}

void SpriteRenderer::SetupProperties()
{
    Sprite* sprite = m_Sprite;
    if (sprite == nullptr)
        return;
    ShaderPropertySheet& sheet = GetCustomPropertiesRememberToUpdateHash();
    SetupProperties(sheet, GetSpriteRenderDataInContext(sprite));
    sheet.ComputeHash();
}

void SpriteRenderer::SetupProperties(ShaderPropertySheet& sheet, const SpriteRenderData& renderData)
{
    sheet.ReservePropertyCount(4);
    TextureID textureID = 0;
    Vector4f texelSize(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = renderData.texture)
    {
        textureID = texture->GetUnscaledTextureID();
        texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetDataWidth(),
                             (float)texture->GetDataHeight());
    }
    sheet.SetTextureWithNoAuxiliaryProperties(gSpriteMainTex.index, textureID, kTexDim2D);
    sheet.SetVector(gSpriteMainTexTexelSize.index, texelSize);
    if (renderData.alphaTexture.GetInstanceID() != 0)
    {
        TextureID alphaID = 0;
        if (Texture2D* alpha = renderData.alphaTexture)
            alphaID = alpha->GetUnscaledTextureID();
        sheet.SetTextureWithNoAuxiliaryProperties(gSpriteAlphaTex.index, alphaID, kTexDim2D);
        sheet.SetFloat(gSpriteAlphaSplitEnabled.index, 1.0f);
    }
    else
        sheet.SetFloat(gSpriteAlphaSplitEnabled.index, 0.0f);
}

const SpriteRenderData& SpriteRenderer::GetSpriteRenderDataInContext(Sprite* sprite)
{
    return sprite->GetRenderDataForPlayMode();
}

SharedSpriteRenderData* SpriteRenderer::GetGeometry() const
{
    SharedSpriteRenderData* geometry = FindGeometry();
    if (geometry != nullptr)
        geometry->AddRef();
    return geometry;
}

SharedSpriteRenderData* SpriteRenderer::FindGeometry() const
{
    Sprite* sprite = m_Sprite;
    if (sprite == nullptr || !sprite->HasValidGeometry())
        return nullptr;
    SpriteRenderData& renderData = sprite->GetRenderDataForPlayMode();
    // A sprite made at run time gets its texture coordinates on first use.
    renderData.CalculateUVsIfNeeded(false, sprite->GetSourcePivot(), sprite->m_Rect);
    SharedSpriteRenderData& geometry = renderData.GetSharedData();
    if (geometry.vertices.empty() || geometry.indices.empty())
        return nullptr;
    return &geometry;
}

namespace
{
/// Calls f(geometry, n) for each run of n equal consecutive geometries of the job.
template <class F>
void ForEachGeometryRun(const SpriteRendererGeometryJob& job, F f)
{
    for (uint32_t k = 0; k < job.entryCount;)
    {
        uint32_t end = k + 1;
        while (end < job.entryCount && job.entries[end].geometry == job.entries[k].geometry)
            ++end;
        f(job.entries[k].geometry, (int)(end - k));
        k = end;
    }
}
}

void SpriteRenderer::UpdateLocalAABB()
{
    Sprite* sprite = m_Sprite;
    m_TransformInfo.localAABB = sprite != nullptr ? sprite->GetBounds(Vector2f(0.0f, 0.0f)) : AABB();
}

void SpriteRenderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    if (m_TransformDirty)
    {
        const uint32_t type = (uint32_t)transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
        // Always drawn as non-uniformly scaled, never as mirrored by a negative scale.
        m_TransformInfo.transformType = (type & ~7u) | 2u;
    }
    if (m_BoundsDirty)
    {
        UpdateLocalAABB();
        m_LocalBoundsMayBeStale = false;
    }
    TransformAABBSlow(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

ColorRGBA32 SpriteRenderer::GetDeviceColor(const ColorRGBAf& color)
{
    return GetDeviceColor(color, GetActiveColorSpace(), GetGraphicsCaps().needsToSwizzleVertexColors);
}

namespace
{
/// GetDeviceColor for a given colour space and byte order, inlined into the batch fill.
inline ColorRGBA32 DeviceColorOf(const ColorRGBAf& color, int colorSpace, bool swizzleColors)
{
    float r = color.r, g = color.g, b = color.b;
    if (colorSpace == kLinearColorSpace)
    {
        r = GammaToLinearSpace(r);
        g = GammaToLinearSpace(g);
        b = GammaToLinearSpace(b);
    }
    // All four channels at once: the maximum with 0 gives 0 for a negative
    // value and for one that is not a number (the second operand wins), the
    // minimum with 1 gives 255.5 and so 255 for a value above 1, and the
    // conversion truncates v x 255 + 0.5.
    __m128 v = _mm_setr_ps(swizzleColors ? b : r, g, swizzleColors ? r : b, color.a);
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    v = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    const __m128i words = _mm_cvttps_epi32(v);
    const __m128i halves = _mm_packs_epi32(words, words);
    const uint32_t bytes = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(halves, halves));
    return ColorRGBA32(bytes);
}
}

ColorRGBA32 SpriteRenderer::GetDeviceColor(const ColorRGBAf& color, int colorSpace, bool swizzleColors)
{
    return DeviceColorOf(color, colorSpace, swizzleColors);
}

void SpriteRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (subsetIndex >= 1)
    {
        const Orvel::GameObject* go = GetGameObjectPtr();
        DebugStringToFile(Format("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                                 "reset the SpriteRenderer's material list.",
                                 go != nullptr ? go->GetName() : "")
                              .c_str(),
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    SharedSpriteRenderData* geometry = GetGeometry();
    if (geometry == nullptr)
        return;
    Matrix4x4f flips;
    ApplySpriteFlips(flips, m_FlipX, m_FlipY);
    // The caller has set the world matrix: the flips go under it.
    RenderAlone(*geometry, flips, channels);
    geometry->Release();
}

void SpriteRenderer::RenderAlone(SharedSpriteRenderData& geometry, const Matrix4x4f& matrix,
                                 const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t mask = CalculateSpriteChannelMask(channels);
    const uint32_t stride = CalculateVertexSize(mask, VertexLayouts::kVertexChannelsDefault);
    const uint32_t vertexCount = (uint32_t)geometry.vertices.size();
    const uint32_t indexCount = (uint32_t)geometry.indices.size();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle handle = vbo.AllocateHandle();
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &handle))
        return;
    uint8_t* vertexCursor = handle.vertexData;
    uint16_t* indexCursor = reinterpret_cast<uint16_t*>(handle.indexData);
    TransformSprite(vertexCursor, indexCursor, mask, matrix, geometry.vertices.data(), (int)vertexCount,
                    geometry.indices.data(), (int)indexCount, GetDeviceColor(m_Color), 0);
    vbo.ReleaseChunk(handle, vertexCount, indexCount);
    if (m_CustomProperties != nullptr)
        device.SetShaderPropertiesShared(*m_CustomProperties);
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(mask);
    vbo.DrawChunk(handle, channels, format->GetAvailableChannels(),
                  format->GetVertexDeclaration(channels.GetSourceMap()), nullptr);
}

namespace
{
/// Writes one batch entry as one whole line of streaming stores. The worker
/// that writes the entry's vertices read the line last frame: an ordinary
/// store would first have to take it back from that processor, line by line;
/// streamed whole lines are not fetched. RenderMultiple fences them before
/// the jobs are handed out, and does not read them back.
template <bool kStreamed>
inline void StoreSpriteEntry(SpriteRendererGeometryJob::Entry& entry, const Matrix4x4f& world, bool flipX, bool flipY,
                             ColorRGBA32 color, SharedSpriteRenderData* geometry)
{
    // The mirroring negates the x and y columns, as ApplySpriteFlips does: a
    // flipped sign bit.
    const float* m = world.GetPtr();
    const __m128 a = _mm_xor_ps(_mm_loadu_ps(m), _mm_castsi128_ps(_mm_set1_epi32(flipX ? (int)0x80000000u : 0)));
    const __m128 b = _mm_xor_ps(_mm_loadu_ps(m + 4), _mm_castsi128_ps(_mm_set1_epi32(flipY ? (int)0x80000000u : 0)));
    const __m128 c = _mm_loadu_ps(m + 8);
    const __m128 d = _mm_loadu_ps(m + 12);
    // The first three rows of the columns a, b, c, d, one after another.
    const __m128 line0 = _mm_shuffle_ps(a, _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 line1 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 2, 1));
    const __m128 line2 = _mm_shuffle_ps(_mm_shuffle_ps(c, d, _MM_SHUFFLE(0, 0, 2, 2)), d, _MM_SHUFFLE(2, 1, 2, 0));
    const __m128i line3 = _mm_set_epi64x((long long)(uintptr_t)geometry, (long long)color.GetUInt32());
    float* to = entry.matrix;
    if (kStreamed)
    {
        _mm_stream_ps(to, line0);
        _mm_stream_ps(to + 4, line1);
        _mm_stream_ps(to + 8, line2);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 12), line3);
    }
    else
    {
        _mm_store_ps(to, line0);
        _mm_store_ps(to + 4, line1);
        _mm_store_ps(to + 8, line2);
        _mm_store_si128(reinterpret_cast<__m128i*>(to + 12), line3);
    }
}
/// Writes one item entry with one streaming store (four to a line, written
/// in order, so the line leaves whole); fenced as the entries are.
inline void StoreSpriteItemEntry(SpriteRendererGeometryJob::ItemEntry& entry, uint32_t item, bool flipX, bool flipY,
                                 SharedSpriteRenderData* geometry)
{
    const uint32_t itemAndFlips = item | (flipX ? (uint32_t)SpriteRendererGeometryJob::kItemFlipX : 0u) |
                                  (flipY ? (uint32_t)SpriteRendererGeometryJob::kItemFlipY : 0u);
    _mm_stream_si128(reinterpret_cast<__m128i*>(&entry),
                     _mm_set_epi64x((long long)(uintptr_t)geometry, (long long)itemAndFlips));
}
static_assert(sizeof(SpriteRendererGeometryJob::ItemEntry) == 16 &&
                  offsetof(SpriteRendererGeometryJob::ItemEntry, geometry) == 8,
              "an item entry is the item and flips, a spare word and the geometry, four to a line");
static_assert(offsetof(SpriteRendererGeometryJob, itemEntries) == 64,
              "a job's fields sit on the line before its entries");
static_assert(offsetof(SpriteRendererGeometryJob::Entry, color) == 48 &&
                  offsetof(SpriteRendererGeometryJob::Entry, geometry) == 56 &&
                  alignof(SpriteRendererGeometryJob) == 64,
              "an entry is the matrix, the colour, a spare word and the geometry, on a line of its own");
}

namespace
{
/// References counted for a batch pass's entries, a few geometries at a time.
class PendingSpriteReferences
{
public:
    void Add(SharedSpriteRenderData* geometry)
    {
        if (m_Size != 0 && m_Geometry[m_Last] == geometry)
        {
            ++m_Count[m_Last];
            return;
        }
        for (int i = 0; i < m_Size; ++i)
        {
            if (m_Geometry[i] == geometry)
            {
                m_Last = i;
                ++m_Count[i];
                return;
            }
        }
        if (m_Size == kGeometries)
            Take();
        m_Last = m_Size++;
        m_Geometry[m_Last] = geometry;
        m_Count[m_Last] = 1;
    }
    /// Adds the counted references to their geometries.
    void Take()
    {
        for (int i = 0; i < m_Size; ++i)
            m_Geometry[i]->AddRefs(m_Count[i]);
        m_Size = 0;
    }

private:
    enum { kGeometries = 8 };
    SharedSpriteRenderData* m_Geometry[kGeometries];
    int m_Count[kGeometries];
    int m_Size = 0;
    int m_Last = 0;
};
}

namespace
{
/// The vertices of one entry without a normal or a tangent: position, colour,
/// texture coordinate, bit for bit what TransformSprite writes for them (each
/// lane adds the same products in the same order as MultiplyPoint3).
inline uint8_t* WriteSpriteVertices(uint8_t* out, __m128 c0, __m128 c1, __m128 c2, __m128 c3, uint32_t colorBits,
                                    const SpriteVertex* vertices, uint32_t count)
{
    // The columns' fourth lanes are clear; each vertex puts the colour there.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 color = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, (int)colorBits));
    for (uint32_t v = 0; v < count; ++v)
    {
        const Vector3f& p = vertices[v].pos;
        __m128 position = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)), _mm_mul_ps(c1, _mm_set1_ps(p.y)));
        position = _mm_add_ps(position, _mm_mul_ps(c2, _mm_set1_ps(p.z)));
        position = _mm_add_ps(position, c3);
        _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_or_ps(_mm_and_ps(position, xyz), color));
        std::memcpy(out + 16, &vertices[v].uv, 8);
        out += 24;
    }
    return out;
}

uint8_t* WriteSpriteEntryVertices(uint8_t* out, const SpriteRendererGeometryJob::Entry& entry,
                                  const SpriteVertex* vertices, uint32_t count)
{
    // The columns' fourth lanes (the next column's first float, the colour
    // after the last) are cleared.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    uint32_t colorBits;
    std::memcpy(&colorBits, &entry.color, 4);
    return WriteSpriteVertices(out, _mm_and_ps(_mm_loadu_ps(entry.matrix), xyz),
                               _mm_and_ps(_mm_loadu_ps(entry.matrix + 3), xyz),
                               _mm_and_ps(_mm_loadu_ps(entry.matrix + 6), xyz),
                               _mm_and_ps(_mm_loadu_ps(entry.matrix + 9), xyz), colorBits, vertices, count);
}

/// What WriteSpriteEntryVertices writes for the entry that StoreSpriteEntry
/// makes of the matrix, flips and colour, the columns taken from the matrix
/// in registers (an entry stored and read straight back would wait for its
/// stores at every column's unaligned load).
uint8_t* WriteSpriteVerticesOfMatrix(uint8_t* out, const Matrix4x4f& world, bool flipX, bool flipY, ColorRGBA32 color,
                                     const SpriteVertex* vertices, uint32_t count)
{
    const float* m = world.GetPtr();
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 a = _mm_xor_ps(_mm_loadu_ps(m), _mm_castsi128_ps(_mm_set1_epi32(flipX ? (int)0x80000000u : 0)));
    const __m128 b = _mm_xor_ps(_mm_loadu_ps(m + 4), _mm_castsi128_ps(_mm_set1_epi32(flipY ? (int)0x80000000u : 0)));
    return WriteSpriteVertices(out, _mm_and_ps(a, xyz), _mm_and_ps(b, xyz), _mm_and_ps(_mm_loadu_ps(m + 8), xyz),
                               _mm_and_ps(_mm_loadu_ps(m + 12), xyz), color.GetUInt32(), vertices, count);
}

/// Writes a sprite's indices, moved on by the vertices before it, at the cursor and moves it on.
inline void WriteSpriteIndices(uint16_t*& indexCursor, const uint16_t* indices, uint32_t indexCount,
                               uint32_t indexBase)
{
    const uint16_t offset = (uint16_t)indexBase;
    for (uint32_t i = 0; i < indexCount; ++i)
        indexCursor[i] = (uint16_t)(indices[i] + offset);
    indexCursor += indexCount;
}

/// Writes one entry's vertices and indices at the cursors and moves them on.
inline void WriteSpriteEntry(uint8_t*& vertexCursor, uint16_t*& indexCursor, const SpriteRendererGeometryJob::Entry& entry,
                             uint32_t mask, bool plain, const SpriteVertex* vertices, uint32_t vertexCount,
                             const uint16_t* indices, uint32_t indexCount, uint32_t indexBase)
{
    if (plain)
    {
        vertexCursor = WriteSpriteEntryVertices(vertexCursor, entry, vertices, vertexCount);
        WriteSpriteIndices(indexCursor, indices, indexCount, indexBase);
        return;
    }
    // The fourth row that the entry leaves out is never read.
    Matrix4x4f matrix;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            matrix.Get(row, column) = entry.matrix[3 * column + row];
    TransformSprite(vertexCursor, indexCursor, mask, matrix, vertices, (int)vertexCount, indices, (int)indexCount,
                    entry.color, (int)indexBase);
}

/// Writes one sprite's vertices and indices at the cursors, from the world
/// matrix, the mirroring and the device colour, and moves the cursors on: what
/// WriteSpriteEntry writes for the entry StoreSpriteEntry makes of them.
inline void WriteSpriteOfMatrix(uint8_t*& vertexCursor, uint16_t*& indexCursor, const Matrix4x4f& world, bool flipX,
                                bool flipY, ColorRGBA32 color, SharedSpriteRenderData* geometry, uint32_t mask,
                                bool plain, const SpriteVertex* vertices, uint32_t vertexCount,
                                const uint16_t* indices, uint32_t indexCount, uint32_t indexBase)
{
    if (plain)
    {
        vertexCursor = WriteSpriteVerticesOfMatrix(vertexCursor, world, flipX, flipY, color, vertices, vertexCount);
        WriteSpriteIndices(indexCursor, indices, indexCount, indexBase);
        return;
    }
    alignas(64) SpriteRendererGeometryJob::Entry entry;
    StoreSpriteEntry<false>(entry, world, flipX, flipY, color, geometry);
    WriteSpriteEntry(vertexCursor, indexCursor, entry, mask, plain, vertices, vertexCount, indices, indexCount,
                     indexBase);
}
}

SharedSpriteRenderData* SpriteRenderer::FindBatchGeometry(const RenderMultipleMeshData& data, uint32_t item,
                                                          BatchGeometryLookup& last)
{
    // The renderers are objects of their own, wherever they were made: their
    // fields are asked for a few items ahead.
    if (item + kSpriteFillPrefetchDistance < data.count)
    {
        const SpriteRenderer* ahead =
            static_cast<const SpriteRenderer*>(data.instances[item + kSpriteFillPrefetchDistance].renderer);
        __builtin_prefetch(&ahead->m_Sprite);
        __builtin_prefetch(&ahead->m_FlipY);
    }
    // Renderers of one sprite side by side find the same geometry: it is
    // looked up once per run of them.
    const SpriteRenderer& renderer = *static_cast<const SpriteRenderer*>(data.instances[item].renderer);
    const int spriteID = renderer.m_Sprite.GetInstanceID();
    if (last.valid && spriteID == last.spriteID)
        return last.geometry;
    last.valid = true;
    last.spriteID = spriteID;
    last.geometry = renderer.FindGeometry();
    return last.geometry;
}

void SpriteRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(Matrix4x4f());

    GeometryJobInstruction* instructions = (GeometryJobInstruction*)ORVEL_MALLOC_ALIGNED(
        kMemTempAlloc, sizeof(GeometryJobInstruction) * kSpriteBatchMaxJobs, 16);
    const uint32_t mask = CalculateSpriteChannelMask(channels);
    const uint32_t stride = CalculateVertexSize(mask, VertexLayouts::kVertexChannelsDefault);
    VertexDeclaration* declaration =
        GetMeshVertexFormatManager().GetDefault(mask)->GetVertexDeclaration(channels.GetSourceMap());
    const ShaderPropertySheet* sheet =
        data.count != 0 ? static_cast<SpriteRenderer*>(data.instances[0].renderer)->m_CustomProperties : nullptr;
    const int colorSpace = GetActiveColorSpace();
    const bool swizzleColors = GetGraphicsCaps().needsToSwizzleVertexColors;
    // Neighbours often share a tint: it is converted once per run of them.
    ColorRGBAf lastTint = data.count != 0 ? static_cast<SpriteRenderer*>(data.instances[0].renderer)->m_Color
                                          : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBA32 lastColor = DeviceColorOf(lastTint, colorSpace, swizzleColors);

    BatchGeometryLookup lookup;
    // Without a client in between, the jobs are handed out during the
    // schedule call with their write positions, and the main thread writes
    // the first jobs of each pass itself, straight from the renderers, while
    // the workers write the rest from the entries: its own share never moves
    // between processors. Its part shrinks as workers are added.
    const bool mainThreadWrites = &device == &GetRealGfxDevice();
    // Then the items outlive the jobs (the fences are put before this
    // returns), and so do the geometries: nothing on this thread can change
    // them meanwhile. The jobs read the matrices from the items and take no
    // references; each entry is a quarter of a line.
    const bool itemEntries = mainThreadWrites && data.count <= SpriteRendererGeometryJob::kItemIndexMask;
    const uint32_t workers = GetJobQueueThreadCount();
    if (mainThreadWrites && workers != 0)
    {
        // The workers take a while to wake, about as long as the fill of a
        // large batch: they are woken before it, and wait for the first pass's
        // jobs awake. Only for as many as get a job of it.
        const uint32_t firstPassJobs = ExpectedJobsOfPass(data.count);
        const uint32_t workerJobs = firstPassJobs - MainThreadJobsOf(firstPassJobs, workers);
        if (workerJobs != 0)
            AnnounceJobQueueJobs(std::min(workers, workerJobs),
                                 std::min<uint32_t>(kSpriteAnnouncedFillMostMicroseconds,
                                                    kSpriteAnnouncedFillMicroseconds +
                                                        data.count / kSpriteFillItemsPerMicrosecond));
    }
    uint32_t next = 0;
    while (next < data.count)
    {
        const UniqueSmallID id = device.CreateGeometryJobFence();
        const uint32_t passStart = next;
        // The pass's jobs if every remaining item is taken (most often it is).
        const uint32_t expectedJobs = ExpectedJobsOfPass(data.count - next);
        // The main thread writes a job straight in about what one worker
        // takes for it alone, and in half of what each of four takes (their
        // chunk lines come from other processors' caches, and each job is
        // taken from the queue and freed): (w + 2) / (3w + 2) of the jobs
        // for the main thread, 3/5 with one worker, 3/7 with four.
        const uint32_t mainJobs = !mainThreadWrites ? 0 : MainThreadJobsOf(expectedJobs, workers);
        // The main thread keeps the last jobs: the workers take the jobs from
        // the first, and would otherwise pass over the main thread's (which
        // do nothing) before they reach their own. A pass that ends sooner
        // than expected leaves it fewer.
        const uint32_t firstMainJob = mainJobs != 0 ? expectedJobs - mainJobs : kSpriteBatchMaxJobs;
        uint32_t mainFirstItem = passStart;
        SpriteRendererGeometryJob* mainWritten[kSpriteBatchMaxJobs];
        uint32_t mainWrittenCount = 0;
        SpriteRendererGeometryJob* job = nullptr;
        uint32_t jobCount = 0;
        uint32_t instructionCount = 0;
        uint32_t totalVertices = 0, totalIndices = 0;
        uint32_t jobVertices = 0, jobIndices = 0;

        // One reference per entry line (item entries take none), counted as
        // the entries are written and taken for all entries of a geometry at
        // once: a crowd of one sprite would otherwise have every entry meet
        // the workers' releases on the same counter, and each locked addition
        // waits for the streamed entries before it. Taken before the jobs are
        // handed out.
        PendingSpriteReferences references;
        auto closeJob = [&]() {
            GeometryJobInstruction& instruction = instructions[instructionCount++];
            ClearGeometryJobInstruction(instruction);
            instruction.fence = id;
            instruction.data = reinterpret_cast<GeometryJobData*>(job);
            instruction.vertexStride = stride;
            instruction.vertexCount = jobVertices;
            instruction.indexCount = jobIndices;
            job = nullptr;
        };

        while (next < data.count && jobCount < kSpriteBatchMaxJobs)
        {
            const BatchInstanceData& item = data.instances[next];
            SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(item.renderer);
            // The entry's reference is taken before the pass's jobs are handed
            // out.
            SharedSpriteRenderData* geometry = FindBatchGeometry(data, next, lookup);
            if (geometry == nullptr)
            {
                ++next;
                continue;
            }
            const uint32_t vertexCount = (uint32_t)geometry->vertices.size();
            const uint32_t indexCount = (uint32_t)geometry->indices.size();
            if (vertexCount > kSpriteBatchMaxVertices)
            {
                if (totalVertices != 0)
                    break;  // drawn after this pass, in its own order
                // Too large for any pass: drawn alone, with its world matrix.
                Matrix4x4f world = item.xform;
                ApplySpriteFlips(world, renderer.m_FlipX, renderer.m_FlipY);
                device.SetWorldMatrix(Matrix4x4f());
                geometry->AddRef();
                renderer.RenderAlone(*geometry, world, channels);
                geometry->Release();
                ++next;
                continue;
            }
            if (totalVertices + vertexCount > kSpriteBatchMaxVertices)
                break;
            if (job == nullptr)
            {
                job = (SpriteRendererGeometryJob*)ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc,
                                                                       sizeof(SpriteRendererGeometryJob), 64);
                job->vertexData = nullptr;
                job->indexData = nullptr;
                job->schedulerOwned = 0;
                job->indexBase = totalVertices;
                job->entryCount = 0;
                job->channelMask = mask;
                job->writtenByMainThread = jobCount >= firstMainJob ? 1 : 0;
                if (jobCount == firstMainJob)
                    mainFirstItem = next;
                job->items = itemEntries ? data.instances : nullptr;
                job->colorSpace = colorSpace;
                job->swizzleColors = swizzleColors ? 1u : 0u;
                if (job->writtenByMainThread != 0)
                    mainWritten[mainWrittenCount++] = job;
                jobVertices = jobIndices = 0;
                ++jobCount;
            }
            const uint32_t k = job->entryCount++;
            if (job->writtenByMainThread == 0)
            {
                // Item entries leave the tint to the job: the main thread
                // hands the pass out sooner.
                if (itemEntries)
                    StoreSpriteItemEntry(job->itemEntries[k], next, renderer.m_FlipX, renderer.m_FlipY, geometry);
                else
                {
                    const ColorRGBAf& tint = renderer.m_Color;
                    if (!(tint.r == lastTint.r && tint.g == lastTint.g && tint.b == lastTint.b &&
                          tint.a == lastTint.a))
                    {
                        lastTint = tint;
                        lastColor = DeviceColorOf(tint, colorSpace, swizzleColors);
                    }
                    StoreSpriteEntry<true>(job->entries[k], item.xform, renderer.m_FlipX, renderer.m_FlipY, lastColor,
                                           geometry);
                    references.Add(geometry);
                }
            }
            jobVertices += vertexCount;
            jobIndices += indexCount;
            totalVertices += vertexCount;
            totalIndices += indexCount;
            ++next;
            if (job->entryCount == (uint32_t)SpriteRendererGeometryJob::kMaxEntries)
                closeJob();
        }
        if (job != nullptr)
            closeJob();

        references.Take();
        // The entries were streamed: seen by every processor before any job.
        _mm_sfence();
        if (instructionCount != 0)
        {
            DynamicVBOChunkHandle chunk;
            device.ScheduleDynamicVBOGeometryJobsInternal(
                &SpriteGeometryJobEntry, instructions,
                instructionCount, kPrimitiveTriangles, &chunk);
            // Without room in the dynamic buffer the jobs only release their
            // references. Behind the render thread the chunk's memory is the
            // render thread's and the handle alone names it: its draw is sent,
            // and a chunk the render thread could not get draws nothing.
            const bool haveChunk = (chunk.vertexData != nullptr && chunk.indexData != nullptr) ||
                                   device.GetDynamicVBO().IsHandleValid(chunk);
            if (mainWrittenCount != 0)
                WriteSpritesOfMainThreadJobs(data, mainFirstItem, mainWritten, mainWrittenCount, colorSpace,
                                             swizzleColors);
            device.PutGeometryJobFence(id);
            // Their jobs have run (doing nothing) once the fence is put.
            for (uint32_t j = 0; j < mainWrittenCount; ++j)
                ORVEL_FREE(kMemTempJobAlloc, mainWritten[j]);
            if (sheet != nullptr)
                device.SetShaderPropertiesShared(*sheet);
            if (haveChunk)
            {
                const DynamicVBO::DrawParams params = {stride, 0, totalVertices, 0, totalIndices};
                device.GetDynamicVBO().DrawChunk(chunk, channels, mask, declaration, &params);
            }
        }
        else
            device.PutGeometryJobFence(id);
    }
    ORVEL_FREE(kMemTempAlloc, instructions);
}

void SpriteRenderer::WriteSpritesOfMainThreadJobs(const RenderMultipleMeshData& data, uint32_t firstItem,
                                                  SpriteRendererGeometryJob* const* jobs, uint32_t jobCount,
                                                  int colorSpace, bool swizzleColors)
{
    // The items are walked again from the first job's first, skipping what
    // the plan skipped (no geometry): nothing has changed since, so the same
    // items fill the same jobs in the same order.
    BatchGeometryLookup lookup;
    ColorRGBAf lastTint = static_cast<SpriteRenderer*>(data.instances[firstItem].renderer)->m_Color;
    ColorRGBA32 lastColor = DeviceColorOf(lastTint, colorSpace, swizzleColors);
    uint32_t item = firstItem;
    for (uint32_t j = 0; j < jobCount; ++j)
    {
        SpriteRendererGeometryJob& job = *jobs[j];
        uint8_t* vertexCursor = static_cast<uint8_t*>(job.vertexData);
        uint16_t* indexCursor = static_cast<uint16_t*>(job.indexData);
        const bool write = vertexCursor != nullptr && indexCursor != nullptr;
        const uint32_t mask = job.channelMask;
        const bool plain = (mask & ((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent))) == 0;
        uint32_t indexBase = job.indexBase;
        for (uint32_t k = 0; k < job.entryCount; ++item)
        {
            const BatchInstanceData& instance = data.instances[item];
            const SpriteRenderer& renderer = *static_cast<const SpriteRenderer*>(instance.renderer);
            SharedSpriteRenderData* geometry = FindBatchGeometry(data, item, lookup);
            if (geometry == nullptr || geometry->vertices.size() > kSpriteBatchMaxVertices)
                continue;
            ++k;
            const uint32_t vertexCount = (uint32_t)geometry->vertices.size();
            if (write)
            {
                const ColorRGBAf& tint = renderer.m_Color;
                if (!(tint.r == lastTint.r && tint.g == lastTint.g && tint.b == lastTint.b && tint.a == lastTint.a))
                {
                    lastTint = tint;
                    lastColor = DeviceColorOf(tint, colorSpace, swizzleColors);
                }
                WriteSpriteOfMatrix(vertexCursor, indexCursor, instance.xform, renderer.m_FlipX, renderer.m_FlipY,
                                    lastColor, geometry, mask, plain, geometry->vertices.data(), vertexCount,
                                    geometry->indices.data(), (uint32_t)geometry->indices.size(), indexBase);
            }
            indexBase += vertexCount;
        }
    }
}

namespace
{
/// The arrays of the geometry a run of entries shares, read once per run:
/// the geometry's reference count sits beside them, and the other jobs'
/// releases take that line from this processor.
struct GeometryRun
{
    const SharedSpriteRenderData* geometry = nullptr;
    const SpriteVertex* vertices = nullptr;
    const uint16_t* indices = nullptr;
    uint32_t vertexCount = 0, indexCount = 0;

    void Take(const SharedSpriteRenderData* next)
    {
        if (next == geometry)
            return;
        geometry = next;
        vertices = next->vertices.data();
        indices = next->indices.data();
        vertexCount = (uint32_t)next->vertices.size();
        indexCount = (uint32_t)next->indices.size();
    }
};

/// Writes the sprites of a job of item entries: each world matrix read from
/// the pass's item and each tint from its renderer (converted once per run of
/// equal tints), mirrored and written as the main thread's own jobs write it.
void WriteSpriteItemEntries(const SpriteRendererGeometryJob& job)
{
    uint8_t* vertexCursor = static_cast<uint8_t*>(job.vertexData);
    uint16_t* indexCursor = static_cast<uint16_t*>(job.indexData);
    if (vertexCursor == nullptr || indexCursor == nullptr)
        return;
    const uint32_t mask = job.channelMask;
    const bool plain = (mask & ((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent))) == 0;
    const BatchInstanceData* const items = job.items;
    const uint32_t count = job.entryCount;
    uint32_t indexBase = job.indexBase;
    GeometryRun run;
    const int colorSpace = job.colorSpace;
    const bool swizzleColors = job.swizzleColors != 0;
    bool haveTint = false;
    ColorRGBAf lastTint;
    ColorRGBA32 lastColor;
    for (uint32_t k = 0; k < count; ++k)
    {
        const SpriteRendererGeometryJob::ItemEntry& entry = job.itemEntries[k];
        // The entries were streamed out of every cache, and the items' matrices
        // and the renderers were last touched by another thread: all are asked
        // for ahead.
        const uint32_t ahead = k + kSpriteJobPrefetchEntries;
        if (ahead < count)
        {
            __builtin_prefetch(&job.itemEntries[ahead + kSpriteJobPrefetchEntries < count
                                                    ? ahead + kSpriteJobPrefetchEntries
                                                    : ahead]);
            const BatchInstanceData& item =
                items[job.itemEntries[ahead].itemAndFlips & SpriteRendererGeometryJob::kItemIndexMask];
            __builtin_prefetch(item.xform.GetPtr());
            __builtin_prefetch(item.xform.GetPtr() + 15);
            __builtin_prefetch(&static_cast<const SpriteRenderer*>(item.renderer)->m_Color);
        }
        run.Take(entry.geometry);
        const BatchInstanceData& item = items[entry.itemAndFlips & SpriteRendererGeometryJob::kItemIndexMask];
        const ColorRGBAf& tint = static_cast<const SpriteRenderer*>(item.renderer)->m_Color;
        if (!haveTint ||
            !(tint.r == lastTint.r && tint.g == lastTint.g && tint.b == lastTint.b && tint.a == lastTint.a))
        {
            haveTint = true;
            lastTint = tint;
            lastColor = DeviceColorOf(tint, colorSpace, swizzleColors);
        }
        const bool flipX = (entry.itemAndFlips & SpriteRendererGeometryJob::kItemFlipX) != 0;
        const bool flipY = (entry.itemAndFlips & SpriteRendererGeometryJob::kItemFlipY) != 0;
        // The chunk's lines were last written by whichever thread wrote them
        // the frame before: asked for, to be written, a few sprites ahead.
        __builtin_prefetch(vertexCursor + kSpriteJobPrefetchVertexBytes, 1);
        __builtin_prefetch(vertexCursor + kSpriteJobPrefetchVertexBytes + 64, 1);
        __builtin_prefetch(indexCursor + kSpriteJobPrefetchIndices, 1);
        WriteSpriteOfMatrix(vertexCursor, indexCursor, item.xform, flipX, flipY, lastColor, entry.geometry, mask,
                            plain, run.vertices, run.vertexCount, run.indices, run.indexCount, indexBase);
        indexBase += run.vertexCount;
    }
}
}

void SpriteRenderer::RenderGeometryJob(SpriteRendererGeometryJob* job)
{
    if (job->items != nullptr)
    {
        // The caller holds the geometries until the pass's fence.
        WriteSpriteItemEntries(*job);
        ORVEL_FREE(kMemTempJobAlloc, job);
        return;
    }
    uint8_t* vertexCursor = static_cast<uint8_t*>(job->vertexData);
    uint16_t* indexCursor = static_cast<uint16_t*>(job->indexData);
    const bool write = vertexCursor != nullptr && indexCursor != nullptr;
    const uint32_t mask = job->channelMask;
    const bool plain = (mask & ((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent))) == 0;
    uint32_t indexBase = job->indexBase;
    GeometryRun run;
    for (uint32_t k = 0; write && k < job->entryCount; ++k)
    {
        const SpriteRendererGeometryJob::Entry& entry = job->entries[k];
        // The entries were streamed out of every cache: asked for ahead.
        const uint32_t ahead = k + kSpriteJobPrefetchEntries;
        __builtin_prefetch(&job->entries[ahead < job->entryCount ? ahead : k]);
        run.Take(entry.geometry);
        WriteSpriteEntry(vertexCursor, indexCursor, entry, mask, plain, run.vertices, run.vertexCount, run.indices,
                         run.indexCount, indexBase);
        indexBase += run.vertexCount;
    }
    ForEachGeometryRun(*job, [](SharedSpriteRenderData* geometry, int count) { geometry->ReleaseRefs(count); });
    ORVEL_FREE(kMemTempJobAlloc, job);
}

IMPLEMENT_OBJECT_CLASS(SpriteRenderer, SpriteRenderer)
IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)
