#pragma once

// The reflection-probe manager, in the least form the render settings need
// until reflection probes are built: it keeps the default reflection texture
// and intensity it was last given, and counts the calls.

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

private:
    Texture* m_DefaultTexture = nullptr;
    float m_DefaultIntensity = 1.0f;
    int m_SetDefaultTextureCount = 0;
    int m_UpdateCount = 0;
};

/// The manager; null outside InitializeClass/CleanupClass.
ReflectionProbes* GetReflectionProbes();
