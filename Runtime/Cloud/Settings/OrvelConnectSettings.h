#pragma once

// The connected services' global settings object (class 310,
// manager-context slot 22): the in-app purchasing settings and the analytics
// settings, two records stored as named nodes. This player only stores them
// and shows them to scripts; the analytics upload reads the test addresses.

#include <string>

#include "Runtime/Objects/GameManager.h"

class OrvelConnectSettings;

/// What both records of the connect settings share: the reference to their
/// owner, and Reset and InitializeDefaults, which are the record's ResetSettings.
template<class Record>
class OrvelConnectSettingsRecord
{
public:
    explicit OrvelConnectSettingsRecord(OrvelConnectSettings& owner) : m_Owner(owner) {}

    void Reset() { static_cast<Record*>(this)->ResetSettings(); }
    void InitializeDefaults() { static_cast<Record*>(this)->ResetSettings(); }
    void SetDirty() {}
    OrvelConnectSettings& GetOwner() const { return m_Owner; }

private:
    OrvelConnectSettings& m_Owner;
};

/// The purchasing flags: plain members of their owner, not an engine object.
class OrvelPurchasingSettings : public OrvelConnectSettingsRecord<OrvelPurchasingSettings>
{
public:
    explicit OrvelPurchasingSettings(OrvelConnectSettings& owner);

    static const char* GetTypeString() { return "OrvelPurchasingSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    /// Clears both flags.
    void ResetSettings();

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetTestMode() const { return m_TestMode; }
    void SetTestMode(bool testMode) { m_TestMode = testMode; }

private:
    bool m_Enabled;
    bool m_TestMode;
};

/// The analytics flags and test addresses: plain members of their owner.
class OrvelAnalyticsSettings : public OrvelConnectSettingsRecord<OrvelAnalyticsSettings>
{
public:
    explicit OrvelAnalyticsSettings(OrvelConnectSettings& owner);

    static const char* GetTypeString() { return "OrvelAnalyticsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    /// Restores the three flags; the two addresses keep their values (only
    /// construction empties them).
    void ResetSettings();
    void ThreadedCleanup() {}

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetInitializeOnStartup() const { return m_InitializeOnStartup; }
    void SetInitializeOnStartup(bool value) { m_InitializeOnStartup = value; }
    bool GetTestMode() const { return m_TestMode; }
    void SetTestMode(bool testMode) { m_TestMode = testMode; }
    const std::string& GetTestEventUrl() const { return m_TestEventUrl; }
    void SetTestEventUrl(const std::string& url) { m_TestEventUrl = url; }
    const std::string& GetTestConfigUrl() const { return m_TestConfigUrl; }
    void SetTestConfigUrl(const std::string& url) { m_TestConfigUrl = url; }

private:
    bool m_Enabled;
    bool m_InitializeOnStartup;
    bool m_TestMode;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;
};

class OrvelConnectSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(OrvelConnectSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    OrvelConnectSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~OrvelConnectSettings() override;

    void CheckConsistency() override {}
    /// Resets the analytics flags only; the purchasing settings keep their values.
    void Reset() override;
    void ThreadedCleanup() { m_AnalyticsSettings.ThreadedCleanup(); }

    OrvelPurchasingSettings& GetOrvelPurchasingSettings() { return m_PurchasingSettings; }
    OrvelAnalyticsSettings& GetOrvelAnalyticsSettings() { return m_AnalyticsSettings; }

private:
    OrvelPurchasingSettings m_PurchasingSettings;
    OrvelAnalyticsSettings m_AnalyticsSettings;
};

/// The settings in manager-context slot 22, or null when there are none.
OrvelConnectSettings* GetOrvelConnectSettingsPtr();
OrvelConnectSettings& GetOrvelConnectSettings();
