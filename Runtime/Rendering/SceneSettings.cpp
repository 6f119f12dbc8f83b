/*
 * Keeps a scene's baked occlusion tome together with the tables that belong to it, and moves them
 * between memory and serialized data. The tome is loaded and released through the IUmbra module,
 * so without that module m_UmbraTome stays null. The renderer scene can hold the same tome
 * pointer, which is why SetUmbraTome and MainThreadCleanup make it let go before Cleanup frees the
 * memory.
 */
#include "Runtime/Rendering/SceneSettings.h"

#include <type_traits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/OcclusionPortal.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

SceneSettings::SceneSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_UmbraTome(nullptr)
    , m_PVSObjectsArray(kMemDynamicArray)
    , m_PVSPortalsArray(kMemDynamicArray)
{
}

void SceneSettings::ReplaceTome(const uint8_t* bytes, size_t size)
{
    Cleanup();
    if (size != 0)
        if (IUmbra* umbra = GetIUmbra())
            m_UmbraTome = umbra->LoadUmbraTome(bytes, size, GetInstanceID());
}

void SceneSettings::Cleanup()
{
    if (m_UmbraTome != nullptr)
        if (IUmbra* umbra = GetIUmbra())
            umbra->CleanupUmbraTomeData(m_UmbraTome);
    // Nulling the pointer lets Cleanup run twice in a row, as happens when SetUmbraTome calls it
    // and ReplaceTome then calls it again.
    m_UmbraTome = nullptr;
}

void SceneSettings::SetUmbraTome(const dynamic_array<PPtr<Renderer> >& renderers,
                                 const dynamic_array<PPtr<OcclusionPortal> >& portals, const uint8_t* bytes,
                                 size_t size)
{
    Orvel::GetRendererScene().CleanupPVSAndRequestRebuild();
    Cleanup();
    m_PVSObjectsArray = renderers;
    m_PVSPortalsArray = portals;
    ReplaceTome(bytes, size);
}

void SceneSettings::InvalidatePVSOnScene()
{
    Orvel::GetRendererScene().CleanupPVSAndRequestRebuild();
}

void SceneSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Orvel::GetRendererScene().CleanupPVSAndRequestRebuild();
}

void SceneSettings::MainThreadCleanup()
{
    // Only the settings whose tome is in use reset the renderer scene; a tome that came from other
    // settings stays in place there.
    if (m_UmbraTome != nullptr && Orvel::GetRendererScene().GetUmbraTome() == m_UmbraTome)
        Orvel::GetRendererScene().CleanupPVSAndRequestRebuild();
    Cleanup();
    Super::MainThreadCleanup();
}

bool SceneSettings::ShouldWriteForBuild() const
{
    return m_UmbraTome != nullptr;
}

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The baked bytes are not kept: reading builds the tome from them, writing
    // takes them from the tome.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
    {
        // With no tome or no module an empty array is written, so the field is present in the data
        // either way.
        IUmbra* umbra = GetIUmbra();
        if (m_UmbraTome != nullptr && umbra != nullptr)
        {
            const uint8_t* start = static_cast<const uint8_t*>(m_UmbraTome);
            bytes.assign(start, start + umbra->GetTomeSize(m_UmbraTome));
        }
    }
    transfer.Transfer(bytes, "m_PVSData");
    if constexpr (TransferFunction::IsReading())
    {
        bool replace = true;
        // In a safe read, data without m_PVSData leaves bytes empty, and replacing would then free
        // the tome already held. A field that is present but empty does replace it, with none.
        if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
            replace = transfer.DidReadLastProperty();
        if (replace)
            ReplaceTome(bytes.data(), bytes.size());
    }
    transfer.Align();
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

SceneSettings* GetSceneSettingsPtr()
{
    // The cast gives null both for an empty manager slot and for a manager of another type.
    return dynamic_cast<SceneSettings*>(GetManagerPtrFromContext(ManagerContext::kSceneSettings));
}

SceneSettings& GetSceneSettings()
{
    return *GetSceneSettingsPtr();
}

IMPLEMENT_OBJECT_CLASS(SceneSettings, SceneSettings)
IMPLEMENT_OBJECT_SERIALIZE(SceneSettings)
