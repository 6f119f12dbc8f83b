#pragma once

// The GI debug overlays: which GI texture the scene view shows over the
// lightmapped objects, and the cycle through the solver's instances and
// systems. The overlays are drawn only where a manager exists; the player
// makes none, so IsAvailable answers false there.

/// The GI texture an overlay shows (0: none).
typedef int GITextureType;

class OverlayManager
{
public:
    static bool IsAvailable();
    static OverlayManager& Get();

    /// Starts or stops cycling through the instances and systems.
    void SetCycleMode(bool cycle) { m_CycleMode = cycle; }
    bool GetCycleMode() const { return m_CycleMode; }
    /// The cycle's pause (the cycle mode stays as it is).
    void SetPauseCycleMode(bool pause) { m_PauseCycleMode = pause; }
    bool GetPauseCycleMode() const { return m_PauseCycleMode; }
    void SetDisplayedTextureType(GITextureType type) { m_TextureType = type; }
    GITextureType GetDisplayedTextureType() const { return m_TextureType; }

    /// Drops the cached overlay textures, so that they are made again.
    void ResetTextures();
    /// Moves the cycle on by count instances (systems).
    void DoCycleSkipInstances(int count);
    void DoCycleSkipSystems(int count);

private:
    bool m_CycleMode = false;
    bool m_PauseCycleMode = false;
    GITextureType m_TextureType = 0;
    int m_CycleInstance = 0;
    int m_CycleSystem = 0;
};

/// The manager, or null where there is none.
extern OverlayManager* gOverlayManagerPtr;
