#pragma once

// The project's advertisement settings (class 292, manager-context slot 17):
// whether ads are on, on which platforms, start-up and test flags, and the
// game identifiers of the two mobile platforms that have an ads service. This
// player only stores them and shows them to scripts.

#include <cstdint>
#include <string>

#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/GameManager.h"

/// Returned by GetGameId for a platform without an ads service.
extern const char* const kOrvelAdsInvalidGameId;

class OrvelAdsSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(OrvelAdsSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// The two platform codes that have game identifiers.
    enum
    {
        kPlatformIos = 8,
        kPlatformAndroid = 11
    };

    OrvelAdsSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~OrvelAdsSettings() override;

    void CheckConsistency() override {}
    void Reset() override;
    void InitializeDefaults() { ResetSettings(); }
    /// Every field back to its default.
    void ResetSettings();

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetInitializeOnStartup() const { return m_InitializeOnStartup; }
    void SetInitializeOnStartup(bool value) { m_InitializeOnStartup = value; }
    bool GetTestMode() const { return m_TestMode; }
    void SetTestMode(bool value) { m_TestMode = value; }
    uint32_t GetEnabledPlatforms() const { return m_EnabledPlatforms; }

    /// Bit (code modulo 32) of the platform mask, for any code.
    bool IsPlatformEnabled(int platform) const;
    /// Sets or clears the platform's bit for the iOS and Android codes only; other codes change nothing.
    void SetPlatformEnabled(int platform, bool enabled);
    /// The platform's game id; other codes log an error and give kOrvelAdsInvalidGameId.
    const std::string& GetGameId(int platform) const;
    /// Stores the platform's game id; other codes log an error and change nothing.
    void SetGameId(int platform, const std::string& gameId);

private:
    bool m_Enabled;
    uint32_t m_EnabledPlatforms;
    bool m_InitializeOnStartup;
    bool m_TestMode;
    std::string m_IosGameId;
    std::string m_AndroidGameId;
};

/// The settings in manager-context slot 17, or null when there are none.
OrvelAdsSettings* GetOrvelAdsSettingsPtr();
OrvelAdsSettings& GetOrvelAdsSettings();

/// The managed classes the runtime ads service would call into.
struct OrvelAdsScriptingClasses
{
    MonoClass* orvelAdsInternal;
};

/// The table, filled (and its fill and clear registered with the script domain) on first use.
OrvelAdsScriptingClasses& GetOrvelAdsScriptingClasses();
OrvelAdsScriptingClasses* GetOrvelAdsScriptingClassesPtr();
void InitializeOrvelAdsScriptingClasses();
void CleanupOrvelAdsScriptingClasses();
