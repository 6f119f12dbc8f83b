#pragma once

#include <list>
#include <set>

#include "Runtime/Core/Allocator/MemoryPoolAllocator.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/RenderTexture.h"

/// Whether a temporary render texture reads and writes in sRGB.
enum RenderTextureReadWrite
{
    kRTReadWriteDefault = 0, ///< sRGB when the player renders in linear colour space
    kRTReadWriteLinear = 1,
    kRTReadWriteSRGB = 2
};

/// Flags of RenderBufferManager::GetTempBuffer.
enum TempBufferFlags
{
    kTempBufferCubemap = 1,      ///< a cubemap instead of a 2D texture
    kTempBufferFromScript = 2,   ///< created on first use; a reused one has its contents discarded
    kTempBufferDepthResolve = 4  ///< a depth-resolve target; part of the matching key
};

/// The pool of temporary render textures: a released texture keeps its device
/// surfaces and is handed out again to a request of the same description,
/// until nobody asked for it for longer than the collection delay.
class RenderBufferManager
{
public:
    struct FreeEntry
    {
        int frame;
        PPtr<RenderTexture> texture;
    };
    typedef std::list<FreeEntry, memory_pool<FreeEntry> > FreeList;
    struct ByInstanceID
    {
        bool operator()(const PPtr<RenderTexture>& a, const PPtr<RenderTexture>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };
    typedef std::set<PPtr<RenderTexture>, ByInstanceID, memory_pool<PPtr<RenderTexture> > > TakenSet;

    static void InitRenderBufferManager();
    static void CleanupRenderBufferManager();

    /// A matching free texture or a new one; null when the request is refused.
    RenderTexture* GetTempBuffer(int width, int height, DepthBufferFormat depthFormat, RenderTextureFormat colorFormat,
                                 unsigned flags, RenderTextureReadWrite readWrite, int antiAliasing);
    void ReleaseTempBuffer(RenderTexture* texture);
    /// Advances the frame and destroys free textures older than the delay.
    void GarbageCollect(int framesDelay);
    /// Destroys every pooled texture, taken or free; the counters stay.
    void Cleanup();

    int GetTempBufferCounter() const { return m_TempBufferCounter; }
    int GetCurrentFrame() const { return m_CurrentFrame; }
    const FreeList& GetFreeTextures() const { return m_FreeTextures; }
    const TakenSet& GetTakenTextures() const { return m_TakenTextures; }

private:
    FreeList m_FreeTextures;
    TakenSet m_TakenTextures;
    int m_TempBufferCounter = 0;
    int m_CurrentFrame = 0;
};

/// The pool; made on first use when the start-up has not made it yet.
RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();
