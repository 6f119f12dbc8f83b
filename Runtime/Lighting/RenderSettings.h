#pragma once

// The per-scene environment lighting (class 104, a level manager): fog,
// ambient light and its probe, skybox, halo and flare strengths, the default
// spot cookie, the default reflection and the sun. The active scene's instance
// sits in manager-context slot 24; the operations that push it into shader
// state (ambient, fog, halo texture, the final ambient probe, UpdateGlobalState)
// are in RenderSettingsGlobalState.cpp.

#include <cstdint>

#include "Runtime/Lighting/ObjectReference.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class Light;
class OrvelScene;
class Texture;
class Texture2D;

/// The fog modes; 0 is fog off as the global fog mode.
enum FogMode : int
{
    kFogModeLinear = 1,
    kFogModeExp = 2,
    kFogModeExp2 = 3
};

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum AmbientMode : int
    {
        kAmbientModeSkybox = 0,
        kAmbientModeTrilight = 1,
        kAmbientModeFlat = 3,
        kAmbientModeCustom = 4
    };
    enum DefaultReflectionMode : int
    {
        kDefaultReflectionModeSkybox = 0,
        kDefaultReflectionModeCustom = 1
    };
    enum LightsUpdateType : int
    {
        kLightsUpdateAll = 0,
        kLightsUpdateHalos = 1,
        kLightsUpdateFlares = 2
    };

    RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RenderSettings() override;

    /// Name conversions, the light manager, the reflection-probe manager and the active-scene hook.
    static void InitializeClass();
    /// Generates the built-in textures once the graphics device exists.
    static void PostInitializeClass();
    static void CleanupClass();

    /// UpdateGlobalState for mode 0 and only for the instance in slot 24.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    /// The defaults (the probes, skybox, generated reflection and sun are kept).
    void Reset() override;

    /// The stored version-dependent conversions of a type-tree-guided read.
    void TransferDeprecated(class SafeBinaryRead& transfer);

    // Getters with logic.
    /// m_Sun when it resolves, else the brightest directional light; null when none.
    Light* GetSun() const;
    Texture2D* GetDefaultSpotCookie() const;
    Texture* GetCustomReflection() const;
    Texture* GetGeneratedSkyboxReflection() const;
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    const SphericalHarmonicsL2& GetFinalAmbientProbe() const { return m_FinalAmbientProbe; }

    // Plain reads.
    bool GetUseFog() const { return m_Fog; }
    int GetFogMode() const { return m_FogMode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    int GetAmbientMode() const { return m_AmbientMode; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    int GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    int GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int GetReflectionBounces() const { return m_ReflectionBounces; }
    int GetSpotCookieInstanceID() const { return m_SpotCookie.GetInstanceID(); }
    int GetHaloTextureInstanceID() const { return m_HaloTexture.GetInstanceID(); }
    int GetSkyboxMaterialInstanceID() const { return m_SkyboxMaterial.GetInstanceID(); }
    int GetCustomReflectionInstanceID() const { return m_CustomReflection.GetInstanceID(); }
    int GetGeneratedSkyboxReflectionInstanceID() const { return m_GeneratedSkyboxReflection.GetInstanceID(); }
    int GetSunInstanceID() const { return m_Sun.GetInstanceID(); }

    // Setters and the effects they trigger.
    void SetUseFog(bool fog);
    void SetUseFogNoDirty(bool fog);
    void SetFogMode(FogMode mode);
    void SetFogColor(const ColorRGBAf& color);
    void SetFogDensity(float density);
    void SetLinearFogStart(float start);
    void SetLinearFogEnd(float end);
    void SetAmbientSkyColor(const ColorRGBAf& color);
    void SetAmbientEquatorColor(const ColorRGBAf& color);
    void SetAmbientGroundColor(const ColorRGBAf& color);
    /// The colour into ground, equator and sky.
    void SetAmbientLightOld(const ColorRGBAf& color);
    void SetAmbientMode(AmbientMode mode);
    void SetAmbientIntensity(float intensity);
    /// Stores and rebuilds the final probe only when a coefficient differs by more than 1e-5.
    void SetAmbientProbe(const SphericalHarmonicsL2& probe);
    /// The material's instance ID (0 for null); an unresolved one drops the generated reflection.
    void SetSkyboxMaterial(Object* material);
    void SetDefaultReflectionMode(DefaultReflectionMode mode);
    void SetCustomReflection(Texture* cubemap);
    void SetGeneratedSkyboxReflection(Texture* cubemap);
    /// Stores and refreshes the default reflection only when the value differs.
    void SetReflectionIntensity(float intensity);
    void SetReflectionBounces(int bounces);
    void SetDefaultReflectionResolution(int resolution);
    void SetHaloStrength(float strength);
    void SetFlareStrength(float strength);
    void SetFlareFadeSpeed(float speed);
    /// Test and loader access to the references.
    void SetSpotCookieInstanceID(int instanceID) { m_SpotCookie.SetInstanceID(instanceID); }
    void SetHaloTextureInstanceID(int instanceID) { m_HaloTexture.SetInstanceID(instanceID); }
    void SetSunInstanceID(int instanceID) { m_Sun.SetInstanceID(instanceID); }

    /// SetupHalo and/or SetupFlare on every listed light (0 both, 1 halos, 2 flares).
    void ApplyLightChanges(LightsUpdateType type);
    /// Drops the generated reflection when it resolves (the reason is not used).
    void CleanupGeneratedSkyboxReflection(const char* reason);
    /// Hands the default reflection texture and intensity to the reflection probes.
    void UpdateDefaultReflection();

    // Global state (RenderSettingsGlobalState.cpp).
    /// Writes the ambient built-in vectors.
    void SetupAmbient() const;
    /// Sky × intensity, all four channels, gamma space.
    ColorRGBAf GetFlatAmbientColor() const;
    /// The value SetupAmbient writes to "glstate_lightmodel_ambient".
    ColorRGBAf GetFFAmbientDeviceColor() const;
    void UpdateFinalAmbientProbe();
    void CalculateAmbientProbeFromSkybox();
    void ApplyFogParams();
    /// Fog amount at distance: 1 − e^(−(density·d)²); 0 with fog off.
    float CalcFogFactor(float distance) const;
    void ApplyHaloTexture();
    void UpdateGlobalState();

    /// The active-scene-changed hook: UpdateGlobalState on slot 24's settings, when there are any.
    static void DidChangeActiveScene(OrvelScene* previous, OrvelScene* active);
    /// Interns "_LightTextureB0" and "_HaloFalloff" (from the class start-up).
    static void InitializePropertyNames();

private:
    /// Sky, equator and ground × intensity with rgb through GammaToLinearSpace when linear.
    void GetAmbientColors(bool toLinear, ColorRGBAf& sky, ColorRGBAf& equator, ColorRGBAf& ground) const;
    bool SkyboxResolves() const;

    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity;
    int m_AmbientMode;
    SphericalHarmonicsL2 m_FinalAmbientProbe;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    bool m_Fog;
    int m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    ObjectReference<21> m_SkyboxMaterial;
    float m_ReflectionIntensity;
    int m_DefaultReflectionMode;
    int m_DefaultReflectionResolution;
    int m_ReflectionBounces;
    ObjectReference<89> m_CustomReflection;
    ObjectReference<89> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
};

/// The active scene's settings (manager-context slot 24); null when there are none.
RenderSettings* GetRenderSettingsPtr();
RenderSettings& GetRenderSettings();

/// The instance ID of the built-in "Soft.psd" (class 28), 0 when there is none.
int GetBuiltinSpotCookieInstanceID();
