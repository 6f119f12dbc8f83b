/*
 * Translates engine lights into Enlighten's records and answers questions about them for the GI
 * code. SetEnlightenLight builds a spot, point or directional record from the light's colour,
 * rotation and position, and HandLightOver passes it to the manager's worker under a GUID made
 * from the caller's hash. The other functions give single properties: usage, axes, transformation,
 * shadow settings and whether a light is worth baking. Nothing is cached here, so each call reads
 * the light's present state.
 */
#include "Runtime/GI/Lights.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Platform/Enlighten/EnlightenUpdateManager.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// A light without a game object or transform gets the identity rotation, so it points along +z.
Quaternionf LightWorldRotation(const Light& light)
{
    Orvel::GameObject* object = light.GetGameObjectPtr();
    Transform* transform = object != nullptr ? object->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

// v rotated by the unit quaternion q.
Vector3f RotateByLightRotation(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    // With t = 2(u × v) the result is v + w·t + u × t, which saves building a matrix but holds
    // only for a unit quaternion. A quarter turn about y takes (0, 0, 1) to (1, 0, 0).
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

Geo::v128 RotatedForward(const Quaternionf& q)
{
    // The rotation of (0, 0, 1) written out, which is the third column of the rotation matrix. The
    // last component is 0 because this is a direction; WorldPosition sets it to 1.
    return Geo::v128{2.0f * q.x * q.z + 2.0f * q.w * q.y, 2.0f * q.y * q.z - 2.0f * q.w * q.x, 1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y, 0.0f};
}

Geo::v128 RotatedUp(const Quaternionf& q)
{
    const Vector3f up = RotateByLightRotation(q, Vector3f(0.0f, 1.0f, 0.0f));
    return Geo::v128{up.x, up.y, up.z, 0.0f};
}

Geo::v128 WorldPosition(const Light& light)
{
    const Matrix4x4f& world = light.GetSharedLightData()->m_WorldMatrix;
    return Geo::v128{world.m_Data[12], world.m_Data[13], world.m_Data[14], 1.0f};
}

const Enlighten::InputLightFalloffTable* RuntimeFalloffTable()
{
    return EnlightenRuntimeManager::IsAvailable() ? EnlightenRuntimeManager::Get().GetFalloffTable() : nullptr;
}

template <typename Record>
void HandLightOver(Enlighten::BaseUpdateManager& manager, const Record& record, const Hash128& hash, bool directional)
{
    Enlighten::UpdateLightInfo info;
    // Clears padding and any field not set below.
    memset(static_cast<void*>(&info), 0, sizeof(info));
    info.m_Guid = Hash128ToGuid(hash);
    info.m_Light = &record;
    info.m_First = 0;
    info.m_Second = 1;
    info.m_Visibility = directional ? 1 : 0;
    info.m_Changed = 1;
    Enlighten::CpuWorker* worker = manager.GetWorker();
    // A running worker thread gets the light as a posted command; otherwise the update is made
    // directly on the calling thread.
    if (worker->IsWorkerThreadRunning())
        worker->PostCommand(Enlighten::UpdateLightCommand(record, info));
    else
        worker->UpdateLight(record, info);
}
} // namespace

Geo::v128 GetEnlightenLightColour(const Light& light)
{
    const ColorRGBAf& colour = light.GetColor();
    // The scale goes in before the conversion to linear space, so doubling the intensity more than
    // doubles the linear colour. Alpha is scaled only.
    const float scale = light.GetIntensity() * light.GetBounceIntensity();
    return Geo::v128{GammaToLinearSpace(colour.r * scale), GammaToLinearSpace(colour.g * scale), GammaToLinearSpace(colour.b * scale), colour.a * scale};
}

float GetEnlightenConeAngle(float spotAngle)
{
    // The full cone angle from degrees to radians: 90 gives 0.25 × 2π, about 1.571.
    return (spotAngle / 360.0f) * 2.0f * 3.14159265358979323846f;
}

float GetEnlightenNarrowedConeAngle(float spotAngle)
{
    // The factor applies to the tangent of the half angle, not to the angle. For 90 degrees the
    // half is 0.785 with tangent 1, atan(0.71875) is about 0.623, and the result is about 1.246
    // radians.
    const float half = (spotAngle * 0.5f / 360.0f) * 2.0f * 3.14159265358979323846f;
    const float narrowed = (float)std::atan(0.71875 * std::tan((double)half));
    return 2.0f * narrowed;
}

// True means that the light was handed over. False, with nothing sent, comes from a null manager,
// a bounce intensity of exactly zero or a type other than 0, 1 and 2.
bool SetEnlightenLight(const Hash128& hash, const Light& light, Enlighten::BaseUpdateManager* manager)
{
    if (manager == nullptr)
        return false;
    const int type = light.GetType();
    if (light.GetBounceIntensity() == 0.0f)
        return false;
    if (type != 0 && type != 1 && type != 2)
        return false;
    const Geo::v128 colour = GetEnlightenLightColour(light);
    const Quaternionf rotation = LightWorldRotation(light);
    if (type == 0)
    {
        Enlighten::Spotlight record;
        memset(static_cast<void*>(&record), 0, sizeof(record));
        // The record's type numbers differ from the engine's: spot is 0 in both, but engine type 2
        // (point) becomes 1 and engine type 1 (directional) becomes 2.
        record.m_Type = 0;
        record.m_Position = WorldPosition(light);
        record.m_Direction = RotatedForward(rotation);
        record.m_Colour = colour;
        record.m_Range = light.GetRange();
        record.m_ConeAngle = GetEnlightenConeAngle(light.GetSpotAngle());
        record.m_NarrowedConeAngle = GetEnlightenNarrowedConeAngle(light.GetSpotAngle());
        record.m_FalloffTable = RuntimeFalloffTable();
        HandLightOver(*manager, record, hash, false);
    }
    else if (type == 2)
    {
        Enlighten::PointLight record;
        memset(static_cast<void*>(&record), 0, sizeof(record));
        record.m_Type = 1;
        record.m_Position = WorldPosition(light);
        record.m_Colour = colour;
        record.m_Range = light.GetRange();
        record.m_FalloffTable = RuntimeFalloffTable();
        HandLightOver(*manager, record, hash, false);
    }
    else
    {
        Enlighten::DirectionalLight record;
        memset(static_cast<void*>(&record), 0, sizeof(record));
        record.m_Type = 2;
        record.m_Direction = RotatedForward(rotation);
        record.m_Colour = colour;
        record.m_AllBits = 0xFFFFFFFFu;
        HandLightOver(*manager, record, hash, true);
    }
    return true;
}

// Bits 1 and 2 take precedence over 4: mode 4 gives 1, mode 6 gives 0 and mode 0 gives -1. Type 3
// gives 0 whatever its mode.
int GetEnlightenLightUsage(const Light& light)
{
    const int mode = light.GetLightmappingMode();
    if (light.GetType() == 3 || (mode & 3) != 0)
        return 0;
    return (mode & 4) != 0 ? 1 : -1;
}

const char* GetEnlightenLightUsageString(const Light& light)
{
    switch (GetEnlightenLightUsage(light))
    {
        case 0: return "baked";
        case 1: return "dynamic";
        default: return "invalid";
    }
}

Geo::v128 GetEnlightenLightPosition(const Light& light)
{
    return WorldPosition(light);
}

Geo::v128 GetEnlightenLightDirection(const Light& light)
{
    // A point light has no direction, so it answers the zero vector; callers must not normalise it
    // untested.
    if (light.GetType() == 2)
        return Geo::v128{0.0f, 0.0f, 0.0f, 0.0f};
    const Vector3f forward = RotateByLightRotation(LightWorldRotation(light), Vector3f(0.0f, 0.0f, 1.0f));
    return Geo::v128{forward.x, forward.y, forward.z, 0.0f};
}

Geo::v128 GetEnlightenLightUp(const Light& light)
{
    if (light.GetType() == 2)
        return Geo::v128{0.0f, 0.0f, 0.0f, 0.0f};
    return RotatedUp(LightWorldRotation(light));
}

Matrix4x4f GetLightTransformationMatrix(const Light& light)
{
    Matrix4x4f m;
    m.SetIdentity();
    // A point light keeps the identity here, but the axis swap and the position below still apply
    // to it.
    if (light.GetType() != 2)
    {
        QuaternionToMatrix(LightWorldRotation(light), m);
        for (int row = 0; row < 3; ++row)
            m.Get(row, 3) = 0.0f;
        m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
        m.Get(3, 3) = 1.0f;
    }
    // Swapping the second and third columns makes the matrix's y axis the light's forward and its
    // z axis the light's up. It also mirrors the handedness.
    for (int row = 0; row < 3; ++row)
        std::swap(m.Get(row, 1), m.Get(row, 2));
    const Geo::v128 position = WorldPosition(light);
    m.Get(0, 3) = position.x;
    m.Get(1, 3) = position.y;
    m.Get(2, 3) = position.z;
    return m;
}

bool GetRectangleLightRotation(const Light& light, Quaternionf* rotation)
{
    if (rotation == nullptr)
        return false;
    const Quaternionf q = LightWorldRotation(light);
    // The light's up is passed first and its forward second, the same exchange of axes as in
    // GetLightTransformationMatrix. The answer is the helper's own success flag.
    const Vector3f up = RotateByLightRotation(q, Vector3f(0.0f, 1.0f, 0.0f));
    const Vector3f forward = RotateByLightRotation(q, Vector3f(0.0f, 0.0f, 1.0f));
    return LookRotationToQuaternion(up, forward, rotation);
}

float GetNear(const Light&)
{
    return 0.001f;
}

float GetFar(const Light& light)
{
    return light.GetRange();
}

float GetShadowBias(const Light& light)
{
    return light.GetSharedLightData()->m_Shadows.m_Bias;
}

bool GetShadows(const Light& light)
{
    return light.GetSharedLightData()->m_Shadows.m_Type != 0;
}

float GetPointRadius(const Light&)
{
    return 0.0f;
}

float GetDirectionalSpread(const Light&)
{
    return 0.0f;
}

bool IsValidLightForBaking(const Light& light)
{
    // Applies to a mode of exactly 4: such a light with no bounce is rejected even at full
    // intensity. Type 3 and the other modes need only an intensity above zero.
    if (light.GetType() != 3 && light.GetLightmappingMode() == 4 && light.GetBounceIntensity() <= 0.0f)
        return false;
    return light.GetIntensity() > 0.0f;
}
