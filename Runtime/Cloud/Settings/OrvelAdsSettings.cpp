/*
 * Keeps the advertisement settings, with their defaults, their stored form and their lookup by
 * platform code, and builds a table of managed ads classes on demand. Construction and Reset both
 * end in ResetSettings, so a new object and a reset one hold the same values. The class table
 * hangs on one file-level pointer: the first getter call fills it, and cleanup sets it back to
 * null so that a later call fills it again.
 */
#include "Runtime/Cloud/Settings/OrvelAdsSettings.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

const char* const kOrvelAdsInvalidGameId = "Invalid Game Id";

namespace
{
const std::string& OrvelAdsInvalidGameIdString()
{
    // GetGameId returns a reference, so the text needs a string that outlives the call.
    static const std::string text(kOrvelAdsInvalidGameId);
    return text;
}

OrvelAdsScriptingClasses* gOrvelAdsScriptingClasses = nullptr;
bool gOrvelAdsScriptingCallbacksRegistered = false;
} // namespace

OrvelAdsSettings::OrvelAdsSettings(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    ResetSettings();
}

OrvelAdsSettings::~OrvelAdsSettings() = default;

void OrvelAdsSettings::Reset()
{
    Super::Reset();
    ResetSettings();
}

void OrvelAdsSettings::ResetSettings()
{
    m_Enabled = false;
    // With all 32 bits set, every platform code counts as enabled until SetPlatformEnabled clears
    // a bit.
    m_EnabledPlatforms = 0xFFFFFFFFu;
    m_InitializeOnStartup = true;
    m_TestMode = false;
    m_IosGameId.clear();
    m_AndroidGameId.clear();
}

bool OrvelAdsSettings::IsPlatformEnabled(int platform) const
{
    // The mask keeps the shift below 32, since shifting a 32-bit value further is undefined. Code
    // 40 therefore reads bit 8, the same bit as code 8.
    return (m_EnabledPlatforms >> ((unsigned int)platform & 31u) & 1u) != 0;
}

void OrvelAdsSettings::SetPlatformEnabled(int platform, bool enabled)
{
    // Only 8 and 11 get past this test, so the shift below needs no mask. Disabling 8 on the
    // default mask gives 0xFFFFFEFF.
    if (platform != kPlatformIos && platform != kPlatformAndroid)
        return;
    const uint32_t bit = 1u << platform;
    m_EnabledPlatforms = enabled ? (m_EnabledPlatforms | bit) : (m_EnabledPlatforms & ~bit);
}

const std::string& OrvelAdsSettings::GetGameId(int platform) const
{
    if (platform == kPlatformAndroid)
        return m_AndroidGameId;
    if (platform == kPlatformIos)
        return m_IosGameId;
    ErrorString("Error: Trying to get gameId on unsupported platform");
    return OrvelAdsInvalidGameIdString();
}

void OrvelAdsSettings::SetGameId(int platform, const std::string& gameId)
{
    if (platform == kPlatformAndroid)
        m_AndroidGameId = gameId;
    else if (platform == kPlatformIos)
        m_IosGameId = gameId;
    else
        ErrorString("Error: Trying to set gameId on unsupported platform");
}

// The stored order differs from the field order: the mask follows the three flags.
template<class TransferFunction>
void OrvelAdsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    // The padding is part of the stored layout: moving it or a flag changes where the mask is
    // found.
    transfer.Align();
    transfer.Transfer(m_EnabledPlatforms, "m_EnabledPlatforms");
    transfer.Transfer(m_IosGameId, "m_IosGameId");
    transfer.Transfer(m_AndroidGameId, "m_AndroidGameId");
}

OrvelAdsSettings* GetOrvelAdsSettingsPtr()
{
    // The cast gives null for an empty slot and also for an object of another type.
    return dynamic_cast<OrvelAdsSettings*>(GetManagerPtrFromContext(ManagerContext::kOrvelAdsSettings));
}

OrvelAdsSettings& GetOrvelAdsSettings()
{
    // The slot must be filled before this is called; code that can run earlier has to test the
    // pointer form.
    return *GetOrvelAdsSettingsPtr();
}

void InitializeOrvelAdsScriptingClasses()
{
    OrvelAdsScriptingClasses* table = static_cast<OrvelAdsScriptingClasses*>(
        ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(OrvelAdsScriptingClasses), 16));
    std::memset(static_cast<void*>(table), 0, sizeof(*table));
    table->orvelAdsInternal = OptionalType(kEngineAssemblyName, "OrvelEngine.Advertisements", "OrvelAdsInternal");
    // Frees the table of an earlier fill. It has to run before the assignment below, or it would
    // free the new table instead.
    CleanupOrvelAdsScriptingClasses();
    gOrvelAdsScriptingClasses = table;
}

void CleanupOrvelAdsScriptingClasses()
{
    if (gOrvelAdsScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, gOrvelAdsScriptingClasses);
    // Null makes a second cleanup do nothing and tells GetOrvelAdsScriptingClassesPtr to build the
    // table again.
    gOrvelAdsScriptingClasses = nullptr;
}

OrvelAdsScriptingClasses* GetOrvelAdsScriptingClassesPtr()
{
    if (gOrvelAdsScriptingClasses == nullptr)
    {
        InitializeOrvelAdsScriptingClasses();
        // Registered once: later domains rebuild the table, their unloads free it.
        if (!gOrvelAdsScriptingCallbacksRegistered)
        {
            gOrvelAdsScriptingCallbacksRegistered = true;
            SetupModuleScriptingClasses(&InitializeOrvelAdsScriptingClasses, &CleanupOrvelAdsScriptingClasses);
        }
    }
    return gOrvelAdsScriptingClasses;
}

OrvelAdsScriptingClasses& GetOrvelAdsScriptingClasses()
{
    return *GetOrvelAdsScriptingClassesPtr();
}

IMPLEMENT_OBJECT_CLASS(OrvelAdsSettings, OrvelAdsSettings)
IMPLEMENT_OBJECT_SERIALIZE(OrvelAdsSettings)
