#pragma once

// A component that places a flare asset at its game object (class 123), or
// infinitely far away against its +z axis when directional, and keeps its
// record in the flare manager up to date while enabled. FlareLayer (class 124)
// is the camera component that makes its camera draw flares.

#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Flare;

class LensFlare : public Behaviour
{
    DECLARE_OBJECT_CLASS(LensFlare, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    LensFlare(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LensFlare() override;

    /// Follows transform changes of class 123.
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Each setter stores the field, then rewrites the record while registered.
    void SetFlare(Flare* flare);
    PPtr<Flare> GetFlare() const { return m_Flare; }
    void SetBrightness(float brightness);
    float GetBrightness() const { return m_Brightness; }
    void SetFadeSpeed(float speed);
    float GetFadeSpeed() const { return m_FadeSpeed; }
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetIgnoreLayers(uint32_t mask) { m_IgnoreLayers.m_Bits = mask; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    bool GetDirectional() const { return m_Directional; }
    int GetFlareHandle() const { return m_FlareHandle; }

    void TransformChanged();
    /// Writes the component's state into its record.
    void UpdateFlare();

private:
    bool IsRegistered() const { return m_FlareHandle != -1; }

    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color;
    float m_Brightness;
    float m_FadeSpeed;
    BitField m_IgnoreLayers;
    int m_FlareHandle;
    bool m_Directional;
};

class FlareLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    FlareLayer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~FlareLayer() override;

    /// Registers (and forgets) the game object's camera with the flare manager.
    void AddToManager() override;
    void RemoveFromManager() override;
};
