#pragma once

// Wind zones (class 182) and the list of the active ones. A zone is either
// directional (it blows everywhere along its transform's forward axis) or
// spherical (it blows outwards from its position and fades out at its
// radius). Every enabled zone of an active game object is linked, in the
// order of its enabling, into the one WindManager list; the SpeedTree wind
// manager, the trees and the particles' external forces read that list.
//
// Stored and scripted values are kept as they are: nothing is clamped.

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/LinkedList.h"

class WindZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(WindZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// Stored through a 32-bit integer; any other value is kept as it is.
    enum WindZoneMode : int32_t
    {
        Directional = 0,
        Spherical = 1
    };

    /// Directional, radius 20, main 1, turbulence 1, pulse magnitude 0.5, pulse frequency 0.01.
    WindZone(MemLabelIdentifier label, ObjectCreationMode mode);
    ~WindZone() override;

    /// The zone's direction (xyz) and main strength (w) at the box; false, with
    /// out untouched, when a zone that is not directional does not reach the box.
    bool ComputeWindVector(const AABB& bounds, Vector4f& out) const;
    /// The pulsing force on the box at time (seconds): direction × main and the
    /// turbulence, under the pulse and, for a spherical zone, the falloff.
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

    /// Links the zone at the end of the manager's list (unlinking it first).
    void AddToManager() override;
    void RemoveFromManager() override;

    WindZoneMode GetMode() const { return m_Mode; }
    void SetMode(WindZoneMode mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }

    /// The zone's world position and its normalised world forward axis.
    Vector3f GetWorldPosition() const;
    Vector3f GetWorldForward() const;

    ListNode<WindZone>& GetNode() { return m_Node; }

private:
    /// 1 − d² / radius², d the distance from the zone to the box.
    float ComputeFalloff(const AABB& bounds) const;
    /// normalise(T − P), T a quarter of the box's height above its centre; zero when T is P.
    Vector3f ComputeSphericalDirection(const AABB& bounds) const;

    WindZoneMode m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
    ListNode<WindZone> m_Node;
};

/// The list of active wind zones. It owns no zone; zones link and unlink themselves.
class WindManager
{
public:
    typedef List<ListNode<WindZone> > WindZoneList;

    WindManager() {}
    /// Clears the links of every zone still listed.
    ~WindManager();

    static WindManager& GetInstance();
    /// The active zones, first to last.
    WindZoneList& GetList() { return m_WindZones; }
    /// The sum, in list order, of every zone's force on the box at the time since the level loaded.
    Vector4f ComputeWindForce(const AABB& bounds);

private:
    WindZoneList m_WindZones;
};
