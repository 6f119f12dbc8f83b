#pragma once

// The halo component (class 122): a soft glow of a colour and a radius around
// its game object, kept as a record of the halo manager while enabled.
// HaloLayer (class 125) is a camera component with no behaviour of its own.

#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Behaviour.h"

class Halo : public Behaviour
{
    DECLARE_OBJECT_CLASS(Halo, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Halo(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Halo() override;

    /// Follows transform changes of class 122.
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void TransformChanged();

    ColorRGBA32 m_Color;
    float m_Size;
    int GetHaloHandle() const { return m_HaloHandle; }

private:
    /// Writes position, colour, size and layer bit into the record.
    void UpdateRecord();

    int m_HaloHandle;
};

class HaloLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(HaloLayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    HaloLayer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~HaloLayer() override;

    void AddToManager() override {}
    void RemoveFromManager() override {}
};
