#include "Runtime/Trees/SpeedTreeWindAsset.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Trees/SpeedTreeWindManager.h"

SpeedTreeWindAsset::SpeedTreeWindAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

SpeedTreeWindAsset::~SpeedTreeWindAsset()
{
}

void SpeedTreeWindAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SpeedTreeWindManager::GetInstance().RegisterGlobalWind(m_Wind);
}

void SpeedTreeWindAsset::MainThreadCleanup()
{
    // After the manager's clean-up there is nothing left to unregister from.
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstancePtr())
        manager->UnregisterGlobalWind(m_Wind);
}

template<class TransferFunction>
void SpeedTreeWindAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The wind holds no object reference: the remapping pass visits the name part alone.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Wind, "m_Wind");
}

IMPLEMENT_OBJECT_CLASS(SpeedTreeWindAsset, SpeedTreeWindAsset)
IMPLEMENT_OBJECT_SERIALIZE(SpeedTreeWindAsset)
