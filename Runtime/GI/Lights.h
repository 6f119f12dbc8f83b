#pragma once
// Engine lights as the GI kit's light records, and the description of an
// engine light in the kit's terms.

#include "Platform/Enlighten/GeoBase.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

class Light;
namespace Enlighten
{
class BaseUpdateManager;
}

// Converts the light and hands it to the solver under the GUID of its hash:
// queued to the worker thread when it runs, else applied at once. False (and
// nothing sent) without a manager, with bounce intensity 0 or for a type the
// kit has no light of.
bool SetEnlightenLight(const Hash128& hash, const Light& light, Enlighten::BaseUpdateManager* manager);

// 0 baked, 1 dynamic, -1 invalid; "baked", "dynamic", "invalid".
int GetEnlightenLightUsage(const Light& light);
const char* GetEnlightenLightUsageString(const Light& light);
Geo::v128 GetEnlightenLightPosition(const Light& light);
Geo::v128 GetEnlightenLightDirection(const Light& light);
Geo::v128 GetEnlightenLightUp(const Light& light);
Matrix4x4f GetLightTransformationMatrix(const Light& light);
bool GetRectangleLightRotation(const Light& light, Quaternionf* rotation);
float GetNear(const Light& light);
float GetFar(const Light& light);
float GetShadowBias(const Light& light);
bool GetShadows(const Light& light);
float GetPointRadius(const Light& light);
float GetDirectionalSpread(const Light& light);
bool IsValidLightForBaking(const Light& light);

// The light's colour times intensity × bounce intensity, r, g and b made linear.
Geo::v128 GetEnlightenLightColour(const Light& light);
// (spot angle / 360) × 2π, and the narrowed cone 2 atan(0.71875 tan(half)).
float GetEnlightenConeAngle(float spotAngle);
float GetEnlightenNarrowedConeAngle(float spotAngle);
