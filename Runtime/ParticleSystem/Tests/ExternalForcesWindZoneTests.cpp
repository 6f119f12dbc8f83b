/*
 * Checks how the external forces module caches the wind zones of the scene. The fixture makes each
 * zone a component of a fresh game object that is activated only once placed and set up; the test
 * then runs Allocate, which sizes the cache, Cache, which fills it, and FreeCache on one shared
 * state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Trees/WindZone.h"

namespace
{
class ExternalForcesZonesTest : public GameObjectTest
{
protected:
    WindZone& NewZone(int mode, const Vector3f& position, float yawDegrees)
    {
        Orvel::GameObject& go = NewGameObject("Zone", false);
        go.GetComponentTransform().SetPosition(position);
        // Half the yaw in radians, as a quaternion holds the sine and cosine of the half angle: 90
        // degrees gives 0.785 and so about (0, 0.707, 0, 0.707).
        const float half = yawDegrees * 3.14159265f / 360.0f;
        go.GetComponentTransform().SetRotation(Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
        WindZone& zone = *static_cast<WindZone*>(AddComponentUnchecked(go, ClassTraits_WindZone::kClassID, nullptr, nullptr));
        zone.SetMode((WindZone::WindZoneMode)mode);
        go.Activate();
        return zone;
    }

    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
};
}

TEST_F(ExternalForcesZonesTest, TheActiveZonesAreCachedInListOrder)
{
    WindZone& directional = NewZone(0, Vector3f(1, 2, 3), 90.0f);
    directional.SetWindMain(2.0f);
    directional.SetWindPulseMagnitude(0.0f);
    WindZone& sphere = NewZone(1, Vector3f(4, 5, 6), 0.0f);
    sphere.SetRadius(7.0f);
    WindZone& off = NewZone(0, Vector3f(0, 0, 0), 0.0f);
    // The third zone must not be counted, hence 2 and not 3 below.
    off.SetEnabled(false);

    ExternalForcesModule module;
    module.enabled = true;
    module.Allocate(roState, state);
    ASSERT_EQ(2, state.numCachedForces);
    module.Cache(roState, state);
    ASSERT_EQ(2, state.numCachedForces);
    const CachedWindZone& first = state.cachedForces[0];
    EXPECT_EQ(0, first.mode);
    EXPECT_EQ(2.0f, first.strength);
    // A yaw of 90 degrees turns the forward axis from +z to +x; the tolerance absorbs the rounding
    // of the sine and cosine.
    EXPECT_NEAR(1.0f, first.direction.x, 1e-6f);
    EXPECT_NEAR(0.0f, first.direction.z, 1e-6f);
    const CachedWindZone& second = state.cachedForces[1];
    EXPECT_EQ(1, second.mode);
    EXPECT_EQ(7.0f, second.radius);
    EXPECT_EQ(Vector3f(4, 5, 6), second.position);
    module.FreeCache(state);
}
