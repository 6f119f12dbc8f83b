#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/Renderer.h"

class Sprite;
class ShaderPropertySheet;
class SharedSpriteRenderData;
struct BatchInstanceData;
struct GeometryJobData;
struct SpriteRenderData;

/// The data of one batched geometry job: up to 64 sprites written one after
/// another into the job's part of a shared chunk. Freed by the job itself, or
/// by the main thread when it wrote the job's sprites.
struct SpriteRendererGeometryJob
{
    enum { kMaxEntries = 64 };

    /// One sprite, all that its job reads of it in one cache line, in the
    /// order it reads it.
    struct Entry
    {
        /// The world matrix (the mirroring applied) column by column, the
        /// first three rows of each: the rows that transforming a point, a
        /// normal or a tangent reads.
        float matrix[12];
        /// The tint as the device's vertex colour.
        ColorRGBA32 color;
        uint32_t unused;
        /// One reference held.
        SharedSpriteRenderData* geometry;
    };
    /// One sprite of a pass whose items outlive its jobs (the caller puts the
    /// pass's fence before it returns): the job reads the world matrix from
    /// the item itself and the tint from its renderer, and the caller holds
    /// the geometry for the job.
    struct ItemEntry
    {
        /// The item's index in the pass's items, the mirroring in the top bits.
        uint32_t itemAndFlips;
        uint32_t unused;
        /// No reference held by the job.
        SharedSpriteRenderData* geometry;
    };
    enum
    {
        kItemFlipX = 0x80000000u,
        kItemFlipY = 0x40000000u,
        kItemIndexMask = 0x3FFFFFFFu
    };

    /// The write positions (set by the device's scheduler) and its own field.
    void* vertexData;
    void* indexData;
    uint64_t schedulerOwned;

    /// The vertices in the chunk before this job's first vertex.
    uint32_t indexBase;
    uint32_t entryCount;
    /// The channels every entry writes (one set for a whole batch).
    uint32_t channelMask;
    /// The main thread writes this job's sprites itself, straight from the
    /// renderers, and frees the data after the pass's fence: the entries are
    /// not filled, and the job does nothing.
    uint32_t writtenByMainThread;
    /// Null: the job's sprites are the entries, each holding its geometry's
    /// reference. Else the pass's items, and the sprites are the item entries.
    const BatchInstanceData* items;
    /// For item entries: the colour space and byte order the job converts
    /// the renderers' tints to.
    int32_t colorSpace;
    uint32_t swizzleColors;
    union
    {
        alignas(64) Entry entries[kMaxEntries];
        ItemEntry itemEntries[kMaxEntries];
    };
};

/// The renderer of one sprite (class 212, sealed): every frame it writes the
/// sprite's vertices, tinted and optionally mirrored, into the device's dynamic
/// vertex buffer, alone or many at once through geometry jobs.
class SpriteRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    /// Loads the default material once graphics are up, registers the
    /// animation binding, and lets texture reloads and rect transforms reach sprites.
    static void InitializeClass();
    static void CleanupClass();
    /// The built-in "Sprites-Default.mat"; null before graphics are initialised.
    static Orvel::Material* GetDefaultSpriteMaterial();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;

    /// The sprite, loaded when needed; null when none is set or it cannot be loaded.
    Sprite* GetSprite() const;
    /// Stores a different sprite, dirties the bounds and rewrites the texture properties.
    void SetSprite(PPtr<Sprite> sprite);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    void SetFlipX(bool flip) { m_FlipX = flip; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipY(bool flip) { m_FlipY = flip; }

    /// Writes the resolved sprite's textures into the custom property sheet.
    void SetupProperties();
    static void SetupProperties(ShaderPropertySheet& sheet, const SpriteRenderData& renderData);
    static const SpriteRenderData& GetSpriteRenderDataInContext(Sprite* sprite);
    /// The sprite's geometry with one reference for the caller; null when there
    /// is nothing to draw.
    SharedSpriteRenderData* GetGeometry() const;
    /// What GetGeometry answers, without adding the reference.
    SharedSpriteRenderData* FindGeometry() const;

    void UpdateLocalAABB() override;
    void UpdateTransformInfo() override;
    bool AllowsBatching() const override { return true; }
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    /// Writes one job's sprites (on a worker) and releases their geometry.
    static void RenderGeometryJob(SpriteRendererGeometryJob* job);
    /// The tint as the device's vertex colour (linear when the colour space is).
    static ColorRGBA32 GetDeviceColor(const ColorRGBAf& color);
    /// The same for a given colour space and byte order.
    static ColorRGBA32 GetDeviceColor(const ColorRGBAf& color, int colorSpace, bool swizzleColors);

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color;
    bool m_FlipX;
    bool m_FlipY;

private:
    /// The last geometry a batch walk looked up, and for which sprite.
    struct BatchGeometryLookup
    {
        bool valid = false;
        int spriteID = 0;
        SharedSpriteRenderData* geometry = nullptr;
    };
    /// FindGeometry for the renderer of the pass's item, answered from the
    /// last look-up while neighbours share a sprite; asks for the renderer
    /// fields of the item a few ahead.
    static SharedSpriteRenderData* FindBatchGeometry(const RenderMultipleMeshData& data, uint32_t item,
                                                     BatchGeometryLookup& last);
    /// Writes the sprites of a pass's jobs that the main thread keeps (the
    /// pass's last, one after another), straight from the pass's items (from
    /// firstItem, the first job's first), into the jobs' write positions.
    static void WriteSpritesOfMainThreadJobs(const RenderMultipleMeshData& data, uint32_t firstItem,
                                             SpriteRendererGeometryJob* const* jobs, uint32_t jobCount, int colorSpace,
                                             bool swizzleColors);
    /// Draws one sprite of more vertices than a batch may hold, with its world matrix.
    void RenderAlone(SharedSpriteRenderData& geometry, const Matrix4x4f& world, const ChannelAssigns& channels);
};

/// Lets animation curves switch a sprite renderer's sprite ("m_Sprite").
void InitializeSpriteRendererAnimationBindingInterface();
void CleanupSpriteRendererAnimationBindingInterface();
