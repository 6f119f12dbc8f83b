#pragma once

// The analytics service's global settings object (class 303,
// manager-context slot 21). It stores nothing of its own; it answers the
// scripts' three read-only questions about ads and the device.

#include "Runtime/Objects/GameManager.h"

class OrvelAnalyticsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(OrvelAnalyticsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    OrvelAnalyticsManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~OrvelAnalyticsManager() override;

    void CheckConsistency() override {}
    void Reset() override { Super::Reset(); }

    /// The ads identifier: null, this player has none.
    const char* GetOrvelAdsId() const { return nullptr; }
    /// Whether ad tracking is on: never on this player.
    bool GetOrvelAdsTrackingEnabled() const { return false; }
    /// The machine's identifier, read once and kept for the run.
    const char* GetDeviceUniqueIdentifier() const;
};

/// The manager in manager-context slot 21, or null when there is none.
OrvelAnalyticsManager* GetOrvelAnalyticsManagerPtr();
OrvelAnalyticsManager& GetOrvelAnalyticsManager();
