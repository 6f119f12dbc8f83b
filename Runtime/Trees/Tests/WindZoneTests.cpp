/*
 * Places wind zones in a scene through the NewZone fixture and checks how they are listed, stored
 * and turned into a wind. Activating or enabling a zone puts its node into the manager's list.
 * ComputeWindVector tells whether a zone reaches a box and gives direction and main strength.
 * ComputeWindForce applies falloff and pulse to that, with turbulence in w, and the manager sums
 * the forces of the listed zones. The tests set the pulse magnitude to 0 where they need results
 * that do not depend on time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Trees/Tests/WindTestSupport.h"

using namespace windtests;

namespace
{
// Gives these tests their own suite name; the set-up and the zone helpers are inherited.
class WindZonesTest : public WindZoneTest
{
};

// Centre and half size, so the box spans -1 to 1 on each axis. The distances in the spherical
// cases count from these faces.
const AABB kUnitBoxAtOrigin(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));

void ExpectVector(const Vector4f& expected, const Vector4f& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
    EXPECT_FLOAT_EQ(expected.w, actual.w);
}
}

TEST_F(WindZonesTest, ActiveEnabledZonesAreListedInTheOrderOfTheirEnabling)
{
    EXPECT_TRUE(ListedZones().empty());
    // An empty list gives a zero force, not a default wind.
    const Vector4f none = WindManager::GetInstance().ComputeWindForce(kUnitBoxAtOrigin);
    ExpectVector(Vector4f(0, 0, 0, 0), none);

    WindZone& a = NewZone(0, Vector3f(0, 0, 0));
    WindZone& b = NewZone(1, Vector3f(0, 0, 0));
    WindZone& c = NewZone(0, Vector3f(0, 0, 0));
    WindZone& inactive = NewZone(0, Vector3f(0, 0, 0), 0.0f, false);
    EXPECT_EQ((std::vector<const WindZone*>{&a, &b, &c}), ListedZones());
    EXPECT_FALSE(inactive.GetNode().IsInList());

    b.SetEnabled(false);
    EXPECT_EQ((std::vector<const WindZone*>{&a, &c}), ListedZones());
    // Leaving the list also clears the node's own links, so no pointer to a former neighbour stays
    // behind.
    EXPECT_EQ(nullptr, b.GetNode().GetNext());
    b.SetEnabled(true);
    EXPECT_EQ((std::vector<const WindZone*>{&a, &c, &b}), ListedZones()) << "re-enabling appends";
    // Deactivating the object unlists its zone just as disabling the component does.
    a.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    EXPECT_EQ((std::vector<const WindZone*>{&c, &b}), ListedZones());
    // The direct call lists the zone even though its object is inactive; the active state matters
    // only on the path that normally makes this call.
    a.AddToManager();
    a.AddToManager();
    EXPECT_EQ((std::vector<const WindZone*>{&c, &b, &a}), ListedZones()) << "adding again moves, never duplicates";
    a.RemoveFromManager();
    // Removing a zone that is no longer listed does nothing.
    a.RemoveFromManager();
    EXPECT_EQ((std::vector<const WindZone*>{&c, &b}), ListedZones());
}

TEST_F(WindZonesTest, DefaultsAndStoredFieldsAreKeptAsTheyAre)
{
    WindZone& zone = NewZone(0, Vector3f(0, 0, 0));
    EXPECT_EQ(WindZone::Directional, zone.GetMode());
    EXPECT_EQ(20.0f, zone.GetRadius());
    EXPECT_EQ(1.0f, zone.GetWindMain());
    EXPECT_EQ(1.0f, zone.GetWindTurbulence());
    EXPECT_EQ(0.5f, zone.GetWindPulseMagnitude());
    EXPECT_EQ(0.01f, zone.GetWindPulseFrequency());

    TypeTree tree;
    GenerateTypeTree(zone, &tree);
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        names.push_back(std::string(it.Name()) + ":" + it.Type());
    // The order counts as well as the names and types, since it is the order in which the fields
    // are stored. The object pointer and the enabled flag come before the zone's own fields.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_Mode:int",
                                        "m_Radius:float", "m_WindMain:float", "m_WindTurbulence:float",
                                        "m_WindPulseMagnitude:float", "m_WindPulseFrequency:float"}),
              names);

    // No clamping: odd modes and values survive a round trip.
    zone.SetMode((WindZone::WindZoneMode)7);
    zone.SetRadius(-3.0f);
    zone.SetWindMain(std::numeric_limits<float>::infinity());
    zone.SetWindPulseFrequency(-1e30f);
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(zone, &bytes);
    // A second zone with default values, such as radius 20, does the reading, so the odd values
    // can only come from the bytes.
    WindZone& read = NewZone(0, Vector3f(0, 0, 0), 0.0f, false);
    ReadObjectFromVector(&read, bytes);
    EXPECT_EQ(7, (int)read.GetMode());
    EXPECT_EQ(-3.0f, read.GetRadius());
    EXPECT_EQ(std::numeric_limits<float>::infinity(), read.GetWindMain());
    EXPECT_EQ(-1e30f, read.GetWindPulseFrequency());
}

TEST_F(WindZonesTest, DirectionalZonesBlowAlongTheirForwardAxisEverywhere)
{
    // A yaw of 90 degrees turns the forward axis from +z to +x. The position plays no part for a
    // directional zone.
    WindZone& zone = NewZone(0, Vector3f(3, 4, 5), 90.0f);
    zone.SetWindMain(0.8f);
    zone.SetWindTurbulence(0.5f);
    zone.SetWindPulseMagnitude(0.0f);
    // The 9s are a filler that shows whether the call wrote its output.
    Vector4f v(9, 9, 9, 9);
    EXPECT_TRUE(zone.ComputeWindVector(AABB(Vector3f(100, 0, -50), Vector3f(1, 1, 1)), v));
    EXPECT_NEAR(1.0f, v.x, 1e-6f);
    EXPECT_NEAR(0.0f, v.z, 1e-6f);
    EXPECT_EQ(0.8f, v.w);
    const Vector4f f = zone.ComputeWindForce(AABB(Vector3f(100, 0, -50), Vector3f(1, 1, 1)), 12.0f);
    EXPECT_NEAR(0.8f, f.x, 1e-6f);
    EXPECT_EQ(0.5f, f.w) << "magnitude 0: the pulse is exactly 1";
}

TEST_F(WindZonesTest, PulseStaysWithinItsBoundsAndIsOneWithoutMagnitude)
{
    // The default turbulence of 1 and the lack of falloff make w the bare pulse.
    WindZone& zone = NewZone(0, Vector3f(0, 0, 0));
    // At time 0 at the origin all three cosines are 1.
    EXPECT_FLOAT_EQ(1.0f + 3.0f * 0.333f * 0.5f, zone.ComputeWindForce(kUnitBoxAtOrigin, 0.0f).w);
    // Both start values lie outside the possible range of about 0.5 to 1.5, so the first sample
    // replaces them.
    float lowest = 2.0f, highest = 0.0f;
    for (int i = 0; i < 4000; ++i)
    {
        // Position and time change together, so that the three cosines drift apart and many
        // combinations of their phases are sampled.
        const AABB box(Vector3f(0.37f * (float)i, 0.0f, -1.3f * (float)i), Vector3f(1, 1, 1));
        const float p = zone.ComputeWindForce(box, 0.25f * (float)i).w;
        lowest = std::min(lowest, p);
        highest = std::max(highest, p);
    }
    // Each cosine contributes at most 0.333 × 0.5 = 0.1665 either way, and three of them 0.4995.
    // The extra 1e-6 allows for float rounding.
    EXPECT_GE(lowest, 1.0f - 0.4995f - 1e-6f);
    EXPECT_LE(highest, 1.0f + 0.4995f + 1e-6f);

    zone.SetWindPulseMagnitude(0.0f);
    for (float t : {0.0f, 1.5f, 1e6f})
        EXPECT_EQ(1.0f, zone.ComputeWindForce(AABB(Vector3f(t, 0, 2 * t), Vector3f(1, 1, 1)), t).w) << t;
}

TEST_F(WindZonesTest, SphericalZonesReachBoxesWithinTheirRadius)
{
    const struct
    {
        const char* what;
        int mode;
        Vector3f position;
        float radius;
        AABB box;
        bool reaches;
        // Points from the zone to (0, 0.5, 0), which is above the box's centre by half its half
        // size. A zone at the origin therefore blows straight up, and one exactly on that point
        // has no direction.
        Vector3f direction;
        // 1 - d² / radius², with d the distance to the box's surface and 0 inside it. From z = -4
        // to the face at -1 is d = 3, so radius 10 gives 1 - 9 / 100 = 0.91.
        float falloff;
    } cases[] = {
        {"inside the box: full strength", 1, Vector3f(0, 0, 0), 10.0f, kUnitBoxAtOrigin, true, Vector3f(0, 1, 0), 1.0f},
        {"outside, within the radius", 1, Vector3f(0, 0.5f, -4), 10.0f, kUnitBoxAtOrigin, true, Vector3f(0, 0, 1),
         1.0f - 9.0f / 100.0f},
        {"beyond the radius", 1, Vector3f(0, 0, 20), 10.0f, kUnitBoxAtOrigin, false, Vector3f(), 0.0f},
        {"radius 0 outside", 1, Vector3f(0, 0, 5), 0.0f, kUnitBoxAtOrigin, false, Vector3f(), 0.0f},
        {"radius 0 inside", 1, Vector3f(0, 0, 0), 0.0f, kUnitBoxAtOrigin, false, Vector3f(), 0.0f},
        {"mode 2 counts as spherical", 2, Vector3f(0, 0.5f, -4), 10.0f, kUnitBoxAtOrigin, true, Vector3f(0, 0, 1),
         1.0f - 9.0f / 100.0f},
        {"mode 2 beyond its radius", 2, Vector3f(0, 0, 20), 10.0f, kUnitBoxAtOrigin, false, Vector3f(), 0.0f},
        {"target point on the zone", 1, Vector3f(0, 0.5f, 0), 10.0f, kUnitBoxAtOrigin, true, Vector3f(0, 0, 0), 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WindZone& zone = NewZone(c.mode, c.position);
        zone.SetRadius(c.radius);
        zone.SetWindMain(2.0f);
        zone.SetWindTurbulence(3.0f);
        zone.SetWindPulseMagnitude(0.0f);
        Vector4f v(9, 9, 9, 9);
        EXPECT_EQ(c.reaches, zone.ComputeWindVector(c.box, v));
        const Vector4f f = zone.ComputeWindForce(c.box, 1.0f);
        if (!c.reaches)
        {
            // A zone that does not reach the box leaves the caller's vector untouched, so the
            // return value has to be checked before the vector is used.
            ExpectVector(Vector4f(9, 9, 9, 9), v);
            ExpectVector(Vector4f(0, 0, 0, 0), f);
            continue;
        }
        // The vector carries the full main strength; falloff enters only the force. At 0.91 the
        // force is 2 × 0.91 = 1.82 along the direction, with 3 × 0.91 = 2.73 in w.
        ExpectVector(Vector4f(c.direction, 2.0f), v);
        ExpectVector(Vector4f(c.direction * (2.0f * c.falloff), 3.0f * c.falloff), f);
        zone.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    }
}

TEST_F(WindZonesTest, ManagerSumsTheListedZonesAtTheTimeSinceLevelLoad)
{
    WindZone& a = NewZone(0, Vector3f(0, 0, 0));
    // Without a pulse the sum does not depend on the clock the manager reads.
    a.SetWindPulseMagnitude(0.0f);
    WindZone& b = NewZone(1, Vector3f(0, 0.5f, -4));
    b.SetWindPulseMagnitude(0.0f);
    b.SetRadius(10.0f);
    // At 500 units this zone lies far beyond its default radius of 20. It is listed but adds
    // nothing.
    WindZone& far = NewZone(1, Vector3f(0, 0, 500));
    (void)far;
    const Vector4f sum = WindManager::GetInstance().ComputeWindForce(kUnitBoxAtOrigin);
    // Both contributing zones blow along +z with strength and turbulence 1: the directional one
    // adds 1 and the spherical one its falloff of 0.91.
    ExpectVector(Vector4f(0.0f, 0.0f, 1.0f + 0.91f, 1.0f + 0.91f), sum);
}

TEST_F(WindZonesTest, ADestroyedListClearsTheLinksOfItsZones)
{
    // Inactive zones are not in the shared manager's list, so their nodes are free to be linked
    // into the local one.
    WindZone& a = NewZone(0, Vector3f(0, 0, 0), 0.0f, false);
    WindZone& b = NewZone(1, Vector3f(0, 0, 0), 0.0f, false);
    {
        // The inner scope destroys this local manager while both zones still exist, so their nodes
        // can be examined afterwards.
        WindManager list;
        list.GetList().push_back(a.GetNode());
        list.GetList().push_back(b.GetNode());
        EXPECT_TRUE(a.GetNode().IsInList());
    }
    EXPECT_FALSE(a.GetNode().IsInList());
    EXPECT_EQ(nullptr, b.GetNode().GetNext());
    EXPECT_EQ(&a, a.GetNode().GetData()) << "the zones themselves are untouched";
}
