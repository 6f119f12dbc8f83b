/*
 * Builds, resets and serializes the connect settings object and the two records inside it. Each
 * record sets its own flags to their defaults when it is constructed. Transfer goes from the base
 * class to the purchasing record and then the analytics record, and each record pads its flags
 * itself.
 */
#include "Runtime/Cloud/Settings/OrvelConnectSettings.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

OrvelPurchasingSettings::OrvelPurchasingSettings(OrvelConnectSettings& owner) : OrvelConnectSettingsRecord(owner)
{
    ResetSettings();
}

void OrvelPurchasingSettings::ResetSettings()
{
    m_Enabled = false;
    m_TestMode = false;
}

template<class TransferFunction>
void OrvelPurchasingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    // Two flags are followed by padding, so whatever is stored next does not depend on how many
    // flags there are.
    transfer.Align();
}

OrvelAnalyticsSettings::OrvelAnalyticsSettings(OrvelConnectSettings& owner) : OrvelConnectSettingsRecord(owner)
{
    ResetSettings();
}

void OrvelAnalyticsSettings::ResetSettings()
{
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
}

template<class TransferFunction>
void OrvelAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    // Closes the run of flags before the addresses; the second Align follows them because their
    // length varies.
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
}

// The records receive the owner while it is still being constructed. They only bind the reference,
// and their constructors must not use the owner's members.
OrvelConnectSettings::OrvelConnectSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_PurchasingSettings(*this), m_AnalyticsSettings(*this)
{
}

OrvelConnectSettings::~OrvelConnectSettings() = default;

void OrvelConnectSettings::Reset()
{
    Super::Reset();
    // Reaches OrvelAnalyticsSettings::ResetSettings through the record template's static cast,
    // without a virtual call.
    m_AnalyticsSettings.Reset();
}

// The two records are named nodes: a type-tree read finds each by its name,
// so a stored file may lack either one and keep that record's values.
template<class TransferFunction>
void OrvelConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PurchasingSettings, "OrvelPurchasingSettings");
    transfer.Transfer(m_AnalyticsSettings, "OrvelAnalyticsSettings");
}

OrvelConnectSettings* GetOrvelConnectSettingsPtr()
{
    // An object of another type in the slot gives null, just as an empty slot does.
    return dynamic_cast<OrvelConnectSettings*>(GetManagerPtrFromContext(ManagerContext::kOrvelConnectSettings));
}

OrvelConnectSettings& GetOrvelConnectSettings()
{
    return *GetOrvelConnectSettingsPtr();
}

IMPLEMENT_OBJECT_CLASS(OrvelConnectSettings, OrvelConnectSettings)
IMPLEMENT_OBJECT_SERIALIZE(OrvelConnectSettings)
