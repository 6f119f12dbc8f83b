#pragma once

// The wind of a tree imported from SpeedTree (class 228): one wind model with
// its parameters. From its awakening to its clean-up the asset's wind is a
// global wind of the SpeedTree wind manager.

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Trees/SpeedTreeWind.h"

class SpeedTreeWindAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(SpeedTreeWindAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    SpeedTreeWindAsset(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SpeedTreeWindAsset() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    /// Registers the wind with the wind manager (once, however often it is awoken).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Unregisters the wind; a wind that is not registered is left alone.
    void MainThreadCleanup() override;

    SpeedTreeWind& GetWind() { return m_Wind; }
    const SpeedTreeWind& GetWind() const { return m_Wind; }

private:
    SpeedTreeWind m_Wind;
};
