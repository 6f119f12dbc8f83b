#pragma once

// A component that draws a flare where its light source is seen (class 123).
// So far what scripts set on it: the flare asset, its brightness, fade speed
// and colour; the flare pass comes with the flare rendering code.

#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class LensFlare : public Behaviour
{
    DECLARE_OBJECT_CLASS(LensFlare, Behaviour)
public:
    LensFlare(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LensFlare() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    /// The flare asset (class 121); null clears it.
    void SetFlare(Object* flare);
    PPtr<Object> GetFlare() const { return m_Flare; }
    void SetBrightness(float brightness) { m_Brightness = brightness; }
    float GetBrightness() const { return m_Brightness; }
    void SetFadeSpeed(float speed) { m_FadeSpeed = speed; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    const ColorRGBAf& GetColor() const { return m_Color; }

private:
    PPtr<Object> m_Flare;
    float m_Brightness;
    float m_FadeSpeed;
    ColorRGBAf m_Color;
};
