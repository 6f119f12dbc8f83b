#pragma once

// The scene's occlusion data (class 29, a level manager in manager-context slot
// 23): the tome built from the baked bytes and the two tables that give the
// tome's objects and gates their renderers and portals. Registered by the
// occlusion module.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class Renderer;
class OcclusionPortal;
class SafeBinaryRead;

class SceneSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(SceneSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    SceneSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    /// Asks the renderer scene to rebuild its static prefix from this tome.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Drops the renderer scene's occlusion state when it uses this tome, then frees the tome.
    void MainThreadCleanup() override;
    /// True when a tome exists.
    bool ShouldWriteForBuild() const override;

    /// Replaces the tables and the tome (none for a byte count of 0).
    void SetUmbraTome(const dynamic_array<PPtr<Renderer> >& renderers,
                      const dynamic_array<PPtr<OcclusionPortal> >& portals, const uint8_t* bytes, size_t size);
    /// CleanupPVSAndRequestRebuild on the renderer scene.
    static void InvalidatePVSOnScene();
    /// Frees the tome and forgets it.
    void Cleanup();

    const void* GetUmbraTome() const { return m_UmbraTome; }
    const dynamic_array<PPtr<Renderer> >& GetPVSObjectsArray() const { return m_PVSObjectsArray; }
    const dynamic_array<PPtr<OcclusionPortal> >& GetPVSPortalsArray() const { return m_PVSPortalsArray; }

private:
    /// Frees the current tome and loads one from bytes (none when empty).
    void ReplaceTome(const uint8_t* bytes, size_t size);

    const void* m_UmbraTome;
    dynamic_array<PPtr<Renderer> > m_PVSObjectsArray;
    dynamic_array<PPtr<OcclusionPortal> > m_PVSPortalsArray;
};

/// The scene's settings; they must exist.
SceneSettings& GetSceneSettings();
/// The scene's settings, or null.
SceneSettings* GetSceneSettingsPtr();
