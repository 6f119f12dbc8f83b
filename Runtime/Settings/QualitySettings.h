#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"

/// The project's quality levels and the one in force (class 47,
/// manager-context slot 11). Every quality-dependent system reads the current
/// level directly; applying a level pushes anisotropy, the texture limit and
/// the LOD values to their owners and asks the screen for a new back buffer
/// when anti-aliasing or vertical sync changed. The chosen index is kept in
/// the preference "OrvelGraphicsQuality".
class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum ShadowQuality
    {
        kShadowsDisable = 0,
        kShadowsHardOnly = 1,
        kShadowsAll = 2
    };

    /// One quality level.
    struct QualitySetting
    {
        QualitySetting();

        std::string name;
        int32_t pixelLightCount;
        int32_t shadows;
        int32_t shadowResolution;
        int32_t shadowProjection;
        int32_t shadowCascades;
        float shadowDistance;
        float shadowNearPlaneOffset;
        float shadowCascade2Split;
        Vector3f shadowCascade4Split;
        int32_t blendWeights;
        int32_t textureQuality;
        int32_t anisotropicTextures;
        int32_t antiAliasing;
        int32_t vSyncCount;
        bool softParticles;
        bool softVegetation;
        bool realtimeReflectionProbes;
        bool billboardsFaceCameraPosition;
        float lodBias;
        int32_t maximumLODLevel;
        int32_t particleRaycastBudget;
        int32_t asyncUploadTimeSlice;
        int32_t asyncUploadBufferSize;

        static const char* GetTypeString() { return "QualitySetting"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~QualitySettings() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    /// Fills six levels with "Fastest" to "Fantastic".
    static void InitializeDefaultQualitySettings(QualitySetting* levels);

    const QualitySetting& GetCurrent() const { return m_QualitySettings[m_CurrentQuality]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetQualitySettingsCount() const { return (int)m_QualitySettings.size(); }
    std::vector<std::string> GetQualitySettingsNames() const;
    float GetShadowDistanceForRendering() const { return GetCurrent().shadowDistance; }

    void SetCurrentIndex(int index, bool applyExpensive);
    /// Selects the first level named exactly name; false when none is.
    bool SetCurrent(const std::string& name, bool applyExpensive);
    void ApplySettings(int previousIndex, bool applyExpensive);
    void ApplyExpensiveSettings();

    void SetPixelLightCount(int count);
    void SetShadowProjection(int projection);
    void SetShadowCascades(int cascades);
    void SetShadowDistance(float distance);
    void SetShadowDistanceTemporarily(float distance) { SetShadowDistance(distance); }
    void SetShadowNearPlaneOffset(float offset);
    void SetShadowCascade2Split(float split);
    void SetShadowCascade4Split(const Vector3f& splits);
    void SetSoftParticles(bool enabled);
    void SetSoftVegetation(bool enabled);
    void SetRealtimeReflectionProbes(bool enabled);
    void SetBillboardsFaceCameraPosition(bool enabled);
    void SetAsyncUploadTimeSlice(int milliseconds);
    void SetAsyncUploadBufferSize(int megabytes);
    void SetVSyncCount(int count);
    void SetAntiAliasing(int samples);
    void SetAnisotropicTextures(int mode);
    void SetLODBias(float bias);
    void SetMaximumLODLevel(int level);
    void SetParticleRaycastBudget(int budget);
    void SetBlendWeights(int weights);
    void SetMasterTextureLimit(int limit);

    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel;
    int32_t m_CurrentQuality;

private:
    QualitySetting& Current() { return m_QualitySettings[m_CurrentQuality]; }
    template<class T>
    void SetAndApply(T QualitySetting::*field, T value, bool expensive);
};

/// The quality settings in slot 11, or null before they are loaded.
QualitySettings* GetQualitySettingsPtr();
/// The quality settings; they must exist.
QualitySettings& GetQualitySettings();
/// Puts settings into slot 11 (null empties it).
void SetQualitySettingsPtr(QualitySettings* settings);
