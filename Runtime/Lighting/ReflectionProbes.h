#pragma once

// The reflection-probe manager, in the least form the render settings and the
// deferred reflections need until reflection probes are built: it keeps the
// default reflection texture and intensity it was last given, counts the calls
// and lists the probes added to it.

#include <vector>

class ReflectionProbe;
class Texture;

class ReflectionProbes
{
public:
    /// Creates the one manager.
    static void InitializeClass();
    /// Destroys it.
    static void CleanupClass();

    /// The default reflection: texture (null allowed) and intensity.
    void SetDefaultTexture(Texture* texture, float intensity);

    Texture* GetDefaultTexture() const { return m_DefaultTexture; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }
    /// Renders the realtime probes that are due (none until realtime probes exist); counts the calls.
    void Update() { ++m_UpdateCount; }
    int GetUpdateCount() const { return m_UpdateCount; }
    /// SetDefaultTexture calls so far.
    int GetSetDefaultTextureCount() const { return m_SetDefaultTextureCount; }

    /// The probes that reflect into the scene (empty until probes are added).
    const std::vector<ReflectionProbe*>& GetProbes() const { return m_Probes; }
    /// Adds probe once; RemoveProbe takes it out (a missing one is ignored).
    void AddProbe(ReflectionProbe* probe);
    void RemoveProbe(ReflectionProbe* probe);

private:
    std::vector<ReflectionProbe*> m_Probes;
    Texture* m_DefaultTexture = nullptr;
    float m_DefaultIntensity = 1.0f;
    int m_SetDefaultTextureCount = 0;
    int m_UpdateCount = 0;
};

/// The manager; null outside InitializeClass/CleanupClass.
ReflectionProbes* GetReflectionProbes();
