// Wind zones and the wind-zone list.

#include "Runtime/Trees/WindZone.h"

#include <cmath>

#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// The one WindManager is reached through GetInstance; zones link their own nodes into its list.
RuntimeStatic<WindManager> s_WindManager(kMemPhysics, true, "", 0);

const float kWindZonePi = 3.1415927f;
}

WindManager::~WindManager()
{
    // The nodes are members of the zones and can outlive this list. Clearing their links here
    // keeps a later RemoveFromList on such a zone from reaching into a list that is gone.
    m_WindZones.UnlinkAll();
}

WindManager& WindManager::GetInstance()
{
    return *s_WindManager.Get();
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds)
{
    // Without a time manager the clock stands at 0: zones still blow, but their pulse no longer
    // moves.
    const TimeManager* time = GetTimeManagerPtr();
    const float t = time != nullptr ? (float)time->GetTimeSinceLevelLoad() : 0.0f;
    Vector4f force(0.0f, 0.0f, 0.0f, 0.0f);
    // Opposing zones cancel out in xyz, while their turbulence in w still adds up.
    for (WindZoneList::iterator it = m_WindZones.begin(); it != m_WindZones.end(); ++it)
    {
        const Vector4f f = it->GetData()->ComputeWindForce(bounds, t);
        force.x += f.x;
        force.y += f.y;
        force.z += f.z;
        force.w += f.w;
    }
    return force;
}

WindZone::WindZone(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Mode(Directional)
    , m_Radius(20.0f)
    , m_WindMain(1.0f)
    , m_WindTurbulence(1.0f)
    , m_WindPulseMagnitude(0.5f)
    , m_WindPulseFrequency(0.01f)
    , m_Node(this)
{
}

WindZone::~WindZone()
{
}

void WindZone::AddToManager()
{
    // A node can sit in one place only, so a zone that is already listed moves to the end instead
    // of being linked twice.
    m_Node.RemoveFromList();
    WindManager::GetInstance().GetList().push_back(m_Node);
}

void WindZone::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

Vector3f WindZone::GetWorldPosition() const
{
    const Orvel::GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f WindZone::GetWorldForward() const
{
    const Orvel::GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponentTransform() : nullptr;
    const Vector3f forward = transform != nullptr ? transform->TransformDirection(Vector3f::zAxis) : Vector3f::zAxis;
    return Normalize(forward);
}

float WindZone::ComputeFalloff(const AABB& bounds) const
{
    // With radius 20 and a box 10 away this gives 1 - 100 / 400 = 0.75. It reaches 0 at the radius
    // and turns negative beyond it, which the callers take as out of reach.
    const float d2 = CalculateSqrDistance(GetWorldPosition(), bounds);
    return 1.0f - d2 / (m_Radius * m_Radius);
}

Vector3f WindZone::ComputeSphericalDirection(const AABB& bounds) const
{
    const Vector3f& c = bounds.GetCenter();
    // The extent is half the box's size, so doubling it gives the height. A centre at y 5 with
    // extent 4 has height 8 and the target at y 7.
    const Vector3f target(c.x, c.y + 0.25f * (2.0f * bounds.GetExtent().y), c.z);
    const Vector3f v = target - GetWorldPosition();
    const float length = Magnitude(v);
    // A box whose target point is the zone's own position gets no direction.
    return length == 0.0f ? Vector3f(0.0f, 0.0f, 0.0f) : v / length;
}

bool WindZone::ComputeWindVector(const AABB& bounds, Vector4f& out) const
{
    Vector3f direction;
    if (m_Mode == Directional)
    {
        direction = GetWorldForward();
    }
    else
    {
        const float falloff = ComputeFalloff(bounds);
        // The negated test also turns away a NaN, which a radius of 0 gives for a box at distance
        // 0.
        if (!(falloff > 0.0f))
            return false;
        direction = ComputeSphericalDirection(bounds);
    }
    // The falloff only decides whether the zone reaches the box; the strength in w is neither
    // faded nor pulsed.
    out = Vector4f(direction.x, direction.y, direction.z, m_WindMain);
    return true;
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    const Vector3f& c = bounds.GetCenter();
    // The box's position shifts the phase, so boxes at different places pulse out of step: 10
    // units along x add 1 radian.
    const float phase = time * kWindZonePi * m_WindPulseFrequency + c.x * 0.1f + c.z * 0.1f;
    // The three cosines sum to between -3 and 3, so the pulse stays within about 1 ± magnitude. At
    // phase 0 and magnitude 0.5 it is about 1.5.
    const float pulse =
        1.0f + (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * m_WindPulseMagnitude;
    Vector3f direction;
    float scale = pulse;
    if (m_Mode == Directional)
    {
        direction = GetWorldForward();
    }
    else
    {
        const float falloff = ComputeFalloff(bounds);
        if (!(falloff > 0.0f))
            return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        direction = ComputeSphericalDirection(bounds);
        scale = pulse * falloff;
    }
    // Turbulence follows the pulse and falloff but not the main strength, so a zone with main 0
    // can still give turbulence.
    return Vector4f(direction.x * m_WindMain * scale, direction.y * m_WindMain * scale, direction.z * m_WindMain * scale,
                    m_WindTurbulence * scale);
}

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remapping pass deals with object references only, and none of the fields below is one.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    int32_t mode = (int32_t)m_Mode;
    transfer.Transfer(mode, "m_Mode");
    m_Mode = (WindZoneMode)mode;
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

IMPLEMENT_OBJECT_CLASS(WindZone, WindZone)
IMPLEMENT_OBJECT_SERIALIZE(WindZone)
