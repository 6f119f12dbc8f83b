#pragma once

// The tree component (class 193): sits on a tree's game object and, each time
// the object's renderer is about to be drawn, fills the renderer's own shader
// properties with wind: from its SpeedTree wind asset through the SpeedTree
// wind manager when it has one, else the plain wind vector of the wind zones.
// All LODs of one tree share one wind computation per frame.

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Trees/SpeedTreeWind.h"

class SpeedTreeWindAsset;
struct SpeedTreeLocalWind;

class Tree : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(Tree, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    Tree(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Tree() override;

    /// Registers the will-render handler and interns the wind property names.
    static void InitializeClass();

    int CalculateSupportedMessages() override;
    void WillDestroyComponent() override;

    void OnWillRenderObject();
    /// Fills the renderer's wind from the asset; whether the wind is enabled.
    bool ComputeSpeedTreeWindProperties(const SpeedTreeWindAsset& asset);

    PPtr<SpeedTreeWindAsset> GetSpeedTreeWindAsset() const { return m_SpeedTreeWindAsset; }
    void SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset> asset) { m_SpeedTreeWindAsset = asset; }
    /// The tree keeps no data of its own tree asset.
    void SetTreeData(PPtr<Object>) {}
    PPtr<Object> GetTreeData() const { return PPtr<Object>(); }

    float GetLastWindUpdateTime() const { return m_LastWindUpdateTime; }
    const SpeedTreeWindTimes& GetWindTimes() const { return m_WindTimes; }
    SpeedTreeLocalWind* GetLocalWind() const { return m_LocalWind; }

    /// The interned names of "_Wind", "_WindQuality" and "_WindEnabled".
    static int GetWindPropertyName();
    static int GetWindQualityPropertyName();
    static int GetWindEnabledPropertyName();

private:
    PPtr<SpeedTreeWindAsset> m_SpeedTreeWindAsset;
    float m_LastWindUpdateTime;
    SpeedTreeLocalWind* m_LocalWind;
    SpeedTreeWindTimes m_WindTimes;
};
