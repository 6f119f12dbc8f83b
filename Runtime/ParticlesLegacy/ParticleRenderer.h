#pragma once

// The legacy particle renderer (class 26): draws the particles of the
// ParticleEmitter on its game object as camera-built quads, one dynamic
// buffer chunk and one draw per camera, with an optional texture sheet
// picked by each particle's remaining life.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Renderers/Renderer.h"

class ParticleEmitter;

/// How each particle's quad is shaped ("m_StretchParticles").
enum ParticleRenderMode
{
    kBillboard = 0,
    kStretchedAhead = 1,
    kSortedBillboard = 2,
    kStretched = 3,
    kHorizontalBillboard = 4,
    kVerticalBillboard = 5
};

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// The texture-sheet settings ("UV Animation").
    struct UVAnimation
    {
        int xTile = 1;
        int yTile = 1;
        float cycles = 1.0f;

        static const char* GetTypeString() { return "UVAnimation"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    /// Releases the frame table (the renderer keeps none).
    void ThreadedCleanup();

    /// The emitter's per-frame refresh: back on the renderer update list.
    void UpdateParticleRenderer();
    /// Visible while the emitter has particles; off the update list without an emitter.
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;
    /// Grows bounds by the tails of the particles stretched back along their velocity.
    void AdjustBoundsForStretch(const ParticleEmitter& emitter, MinMaxAABB& bounds) const;
    /// Builds the quads in view space and draws them in one chunk.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    /// Rebuilds the frame table from the tile counts (no table for one tile).
    void GenerateUVFrames();
    /// Replaces the frame table by a copy of count rectangles.
    void SetUVFrames(const RectT<float>* frames, int count);
    /// Replaces the table by count uninitialised entries; false when none was allocated.
    bool AllocateUVFrames(int count);
    const RectT<float>* GetUVFrames() const { return m_UVFrames; }
    int GetNumUVFrames() const { return m_NumUVFrames; }

    void SetUVAnimationXTile(int tiles);
    void SetUVAnimationYTile(int tiles);
    void SetUVAnimationCycles(float cycles);
    int GetUVAnimationXTile() const { return m_UVAnimation.xTile; }
    int GetUVAnimationYTile() const { return m_UVAnimation.yTile; }
    float GetUVAnimationCycles() const { return m_UVAnimation.cycles; }

    // Settings, read and changed directly by the bindings.
    float m_CameraVelocityScale;
    int m_StretchParticles;
    float m_LengthScale;
    float m_VelocityScale;
    float m_MaxParticleSize;

private:
    void ReleaseUVFrames();
    ParticleEmitter* FindEmitter() const;

    UVAnimation m_UVAnimation;
    RectT<float>* m_UVFrames;
    int m_NumUVFrames;
};
