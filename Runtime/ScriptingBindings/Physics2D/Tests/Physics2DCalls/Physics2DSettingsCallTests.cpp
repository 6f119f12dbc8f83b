// The 2D settings, collision-control and touch calls of OrvelEngine.Physics2D
// against a real 2D world, with the scripting runtime started.

#include "Runtime/ScriptingBindings/Physics2D/Tests/Physics2DCalls/Physics2DCallTestSupport.h"

#include <cmath>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Physics2D/solver/b2Settings.h"

namespace
{
class Physics2DSettingsCallTest : public Physics2DCallTest
{
};

// One row drives a setter with input and then expects stored, both in the settings object and from
// the getter.
struct IntSettingCase2D
{
    const char* name;
    void (*set)(int);
    int (*get)();
    // A pointer to member lets the loop read the field straight from the settings, so a setter and
    // getter that are wrong in the same way cannot hide each other.
    int Physics2DSettings::*field;
    int input;
    int stored;
};

// Inputs below 1 must come back as 1 (0 and -3 here), while 12 and 7 pass through unchanged. The
// zero row pins the edge of the clamp and the negative row shows that the sign is not dropped.
const IntSettingCase2D kIntSettingCases2D[] = {
    {"velocityIterations", &Physics2D_Set_Custom_PropVelocityIterations, &Physics2D_Get_Custom_PropVelocityIterations,
     &Physics2DSettings::m_VelocityIterations, 0, 1},
    {"velocityIterations", &Physics2D_Set_Custom_PropVelocityIterations, &Physics2D_Get_Custom_PropVelocityIterations,
     &Physics2DSettings::m_VelocityIterations, -3, 1},
    {"velocityIterations", &Physics2D_Set_Custom_PropVelocityIterations, &Physics2D_Get_Custom_PropVelocityIterations,
     &Physics2DSettings::m_VelocityIterations, 12, 12},
    {"positionIterations", &Physics2D_Set_Custom_PropPositionIterations, &Physics2D_Get_Custom_PropPositionIterations,
     &Physics2DSettings::m_PositionIterations, 0, 1},
    {"positionIterations", &Physics2D_Set_Custom_PropPositionIterations, &Physics2D_Get_Custom_PropPositionIterations,
     &Physics2DSettings::m_PositionIterations, 7, 7},
};

// A float setting lives in two places, the settings object and a solver variable, so a row carries
// an expected value for each of them.
struct FloatSettingCase2D
{
    const char* name;
    void (*set)(float);
    float (*get)();
    float Physics2DSettings::*field;
    float input;
    float stored;
    // A pointer rather than a value, because the variable has to be read after the setter has run.
    const float* tunable; // the solver's copy
    // In the solver's own unit, which can differ from stored: degrees become radians and the
    // translation speed is squared.
    float tunableValue;
};

// Pi / 180, the factor from degrees to radians.
const float kDegrees2D = 0.017453292f;

// Some rows test a clamp: 2 becomes 1 for the penetration, 0 becomes 0.0001 for the sleep time and
// 2.0e6 becomes 1.0e6 for the velocity threshold. Others test a conversion: 8 degrees reach the
// solver as 8 * 0.0174533 = 0.139626, and a translation speed of 3 as 3 * 3 = 9. In the conversion
// rows the stored setting stays in the script's unit.
const FloatSettingCase2D kFloatSettingCases2D[] = {
    {"minPenetrationForPenalty", &Physics2D_Set_Custom_PropMinPenetrationForPenalty,
     &Physics2D_Get_Custom_PropMinPenetrationForPenalty, &Physics2DSettings::m_MinPenetrationForPenalty, 2.0f, 1.0f,
     &b2_polygonRadius, 1.0f},
    {"timeToSleep", &Physics2D_Set_Custom_PropTimeToSleep, &Physics2D_Get_Custom_PropTimeToSleep,
     &Physics2DSettings::m_TimeToSleep, 0.0f, 0.0001f, &b2_timeToSleep, 0.0001f},
    {"maxAngularCorrection", &Physics2D_Set_Custom_PropMaxAngularCorrection,
     &Physics2D_Get_Custom_PropMaxAngularCorrection, &Physics2DSettings::m_MaxAngularCorrection, 8.0f, 8.0f,
     &b2_maxAngularCorrection, 0.13962634f},
    {"velocityThreshold", &Physics2D_Set_Custom_PropVelocityThreshold, &Physics2D_Get_Custom_PropVelocityThreshold,
     &Physics2DSettings::m_VelocityThreshold, 2.0e6f, 1.0e6f, &b2_velocityThreshold, 1.0e6f},
    {"maxLinearCorrection", &Physics2D_Set_Custom_PropMaxLinearCorrection,
     &Physics2D_Get_Custom_PropMaxLinearCorrection, &Physics2DSettings::m_MaxLinearCorrection, 0.3f, 0.3f,
     &b2_maxLinearCorrection, 0.3f},
    {"maxTranslationSpeed", &Physics2D_Set_Custom_PropMaxTranslationSpeed,
     &Physics2D_Get_Custom_PropMaxTranslationSpeed, &Physics2DSettings::m_MaxTranslationSpeed, 3.0f, 3.0f,
     &b2_maxTranslationSquared, 9.0f},
    {"maxRotationSpeed", &Physics2D_Set_Custom_PropMaxRotationSpeed, &Physics2D_Get_Custom_PropMaxRotationSpeed,
     &Physics2DSettings::m_MaxRotationSpeed, 90.0f, 90.0f, &b2_maxRotation, 90.0f * kDegrees2D},
    {"baumgarteScale", &Physics2D_Set_Custom_PropBaumgarteScale, &Physics2D_Get_Custom_PropBaumgarteScale,
     &Physics2DSettings::m_BaumgarteScale, -1.0f, 0.0001f, &b2_baumgarte, 0.0001f},
    {"baumgarteTOIScale", &Physics2D_Set_Custom_PropBaumgarteTOIScale, &Physics2D_Get_Custom_PropBaumgarteTOIScale,
     &Physics2DSettings::m_BaumgarteTimeOfImpactScale, 0.5f, 0.5f, &b2_toiBaugarte, 0.5f},
    {"linearSleepTolerance", &Physics2D_Set_Custom_PropLinearSleepTolerance,
     &Physics2D_Get_Custom_PropLinearSleepTolerance, &Physics2DSettings::m_LinearSleepTolerance, 0.02f, 0.02f,
     &b2_linearSleepTolerance, 0.02f},
    {"angularSleepTolerance", &Physics2D_Set_Custom_PropAngularSleepTolerance,
     &Physics2D_Get_Custom_PropAngularSleepTolerance, &Physics2DSettings::m_AngularSleepTolerance, 4.0f, 4.0f,
     &b2_angularSleepTolerance, 4.0f * kDegrees2D},
};

// The setter takes a raw byte but the getter and the field are bool, so the setter is where the
// byte has to be turned into true or false.
struct FlagSettingCase2D
{
    const char* name;
    void (*set)(uint8_t);
    bool (*get)();
    bool Physics2DSettings::*field;
};

const FlagSettingCase2D kFlagSettingCases2D[] = {
    {"queriesHitTriggers", &Physics2D_Set_Custom_PropQueriesHitTriggers, &Physics2D_Get_Custom_PropQueriesHitTriggers,
     &Physics2DSettings::m_QueriesHitTriggers},
    {"queriesStartInColliders", &Physics2D_Set_Custom_PropQueriesStartInColliders,
     &Physics2D_Get_Custom_PropQueriesStartInColliders, &Physics2DSettings::m_QueriesStartInColliders},
    {"changeStopsCallbacks", &Physics2D_Set_Custom_PropChangeStopsCallbacks,
     &Physics2D_Get_Custom_PropChangeStopsCallbacks, &Physics2DSettings::m_ChangeStopsCallbacks},
};
}

// Rows need no reset between them: each writes its own field before reading it, and nothing is
// compared with an earlier row.
TEST_F(Physics2DSettingsCallTest, IterationSettersKeepAtLeastOne)
{
    for (const IntSettingCase2D& c : kIntSettingCases2D)
    {
        c.set(c.input);
        EXPECT_EQ(c.stored, settings->*c.field) << c.name << " " << c.input;
        EXPECT_EQ(c.stored, c.get()) << c.name << " " << c.input;
    }
}

TEST_F(Physics2DSettingsCallTest, TunableSettersClampAndReachTheSolver)
{
    for (const FloatSettingCase2D& c : kFloatSettingCases2D)
    {
        // Puts the settings back before each row, so values written by the row before, some of
        // them extreme, do not stay in force.
        settings->Reset();
        c.set(c.input);
        EXPECT_FLOAT_EQ(c.stored, settings->*c.field) << c.name << " " << c.input;
        EXPECT_FLOAT_EQ(c.stored, c.get()) << c.name;
        // The tolerance grows with the expected value. At 1.0e6 neighbouring floats are 0.0625
        // apart, so a fixed 1e-6 would demand an exact match; scaled, it allows 1.0. Up to an
        // expected value of 1 it stays at 1e-6.
        EXPECT_NEAR(c.tunableValue, *c.tunable, 1e-6f * std::max(1.0f, c.tunableValue)) << c.name;
    }
}

// Any tunable's setter copies every setting into the solver, not only its own.
TEST_F(Physics2DSettingsCallTest, EachTunableSetterRefreshesEveryTunable)
{
    for (const FloatSettingCase2D& c : kFloatSettingCases2D)
    {
        settings->Reset();
        // Written to the fields directly, past the setters, so the solver's copies are out of date
        // until some setter runs.
        settings->m_MaxAngularCorrection = 16.0f;
        settings->m_TimeToSleep = 3.0f;
        // Writes back the value the setting already has. A setter that returned early on an
        // unchanged value would skip the copy and fail here. In the maxAngularCorrection and
        // timeToSleep rows the value read is the 16 or 3 stored just above.
        c.set(c.get());
        // 16 degrees are about 0.279 radians in the solver.
        EXPECT_NEAR(16.0f * kDegrees2D, b2_maxAngularCorrection, 1e-6f) << c.name;
        EXPECT_FLOAT_EQ(3.0f, b2_timeToSleep) << c.name;
    }
}

TEST_F(Physics2DSettingsCallTest, FlagsTakeAnyNonZeroByteAsTrue)
{
    for (const FlagSettingCase2D& c : kFlagSettingCases2D)
    {
        // 2 has its lowest bit clear, so a setter that looked at that bit alone would store false.
        // The zeros come after 2 and after 1, so they also prove that a flag once set can be
        // cleared.
        for (uint8_t byte : {uint8_t(2), uint8_t(0), uint8_t(255), uint8_t(1), uint8_t(0)})
        {
            c.set(byte);
            // The cast makes a failure print the byte as a number; a uint8_t would be streamed as
            // a character.
            EXPECT_EQ(byte != 0, settings->*c.field) << c.name << " " << (int)byte;
            EXPECT_EQ(byte != 0, c.get()) << c.name << " " << (int)byte;
        }
    }
}

// A zero gravity wakes nothing; any other wakes the dynamic bodies that
// gravity acts on, and no kinematic body or body of gravity scale 0.
TEST_F(Physics2DSettingsCallTest, GravityIsStoredAndWakesTheBodiesItActsOn)
{
    Rigidbody2D& falling = AddBody2D("Falling", Vector3f(0, 0, 0));
    Rigidbody2D& floating = AddBody2D("Floating", Vector3f(3, 0, 0));
    Rigidbody2D& kinematic = AddBody2D("Kinematic", Vector3f(6, 0, 0));
    // Both properties are set before the bodies are put to sleep, so whatever waking these calls
    // might cause is undone before gravity is tested.
    floating.SetGravityScale(0.0f);
    kinematic.SetIsKinematic(true);
    Rigidbody2D* bodies[] = {&falling, &floating, &kinematic};
    // Puts the three bodies to sleep by hand and checks that it took. A failed ASSERT returns from
    // this lambda, not from the test around it. No world step runs in this test, so a body found
    // awake later was woken by the gravity call itself.
    const auto sleepAll = [&]() {
        for (Rigidbody2D* body : bodies)
        {
            ASSERT_NE(nullptr, body->GetBody());
            body->GetBody()->SetAwake(false);
            ASSERT_TRUE(body->IsSleeping());
        }
    };

    sleepAll();
    Physics2D_CUSTOM_INTERNAL_set_gravity(Vector2f(0.0f, 0.0f));
    // Starts at (1, 1) so that a getter which writes nothing cannot pass the comparison with zero.
    Vector2f read(1, 1);
    Physics2D_CUSTOM_INTERNAL_get_gravity(read);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), read);
    for (Rigidbody2D* body : bodies)
        EXPECT_TRUE(body->IsSleeping()) << body->GetGameObject().GetName();

    // Repeated so that the second half starts from three sleeping bodies whatever the first half
    // did.
    sleepAll();
    Physics2D_CUSTOM_INTERNAL_set_gravity(Vector2f(0.0f, -9.81f));
    Physics2D_CUSTOM_INTERNAL_get_gravity(read);
    EXPECT_EQ(Vector2f(0.0f, -9.81f), read);
    // The world must hold the new value too, not just the setting that the getter reports.
    EXPECT_FLOAT_EQ(-9.81f, GetPhysicsWorld2D()->GetGravity().y);
    EXPECT_TRUE(falling.IsAwake());
    EXPECT_TRUE(floating.IsSleeping());
    EXPECT_TRUE(kinematic.IsSleeping());
}

TEST_F(Physics2DSettingsCallTest, LayerCollisionOutsideTheLayersIsLoggedAndChangesNothing)
{
    struct LayerCase
    {
        int layer1, layer2;
    };
    // The pairs put the bad number second, first, below zero and in both places. 32 is the first
    // number past the end, and 1 << 30 would reach far outside the matrix if it were used as an
    // index.
    for (const LayerCase& c : {LayerCase{7, 45}, LayerCase{32, 0}, LayerCase{-1, 3}, LayerCase{1 << 30, -1}})
    {
        // A fresh capture for each pair, so a count of 1 means that this pair logged once.
        LogCapture log;
        Physics2D_CUSTOM_IgnoreLayerCollision(c.layer1, c.layer2, 1);
        EXPECT_EQ(1, log.Count("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"))
            << c.layer1 << " " << c.layer2;
        EXPECT_FALSE(Physics2D_CUSTOM_GetIgnoreLayerCollision(c.layer1, c.layer2));
        EXPECT_EQ(1, log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"));
        // A set bit means that two layers collide, so a full matrix of ones shows that the refused
        // call cleared no bit, not even in a row of the valid layer.
        for (uint32_t row : settings->m_LayerCollisionMatrix)
            EXPECT_EQ(0xFFFFFFFFu, row);
    }
    // The query is also tried alone, without a refused setter call before it.
    LogCapture log;
    EXPECT_FALSE(Physics2D_CUSTOM_GetIgnoreLayerCollision(-3, 2));
    EXPECT_EQ(1, log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"));
}

TEST_F(Physics2DSettingsCallTest, LayerCollisionIsIgnoredBothWaysAndRestored)
{
    // The flag is a byte in which any non-zero value means ignore, hence 2 instead of 1.
    Physics2D_CUSTOM_IgnoreLayerCollision(7, 9, 2);
    EXPECT_TRUE(Physics2D_CUSTOM_GetIgnoreLayerCollision(7, 9));
    EXPECT_TRUE(Physics2D_CUSTOM_GetIgnoreLayerCollision(9, 7));
    // A neighbouring pair in the same row must still collide, so one bit was changed and not the
    // row.
    EXPECT_FALSE(Physics2D_CUSTOM_GetIgnoreLayerCollision(7, 8));
    // Restored with the layers swapped: the setter, like the query, must not depend on their
    // order.
    Physics2D_CUSTOM_IgnoreLayerCollision(9, 7, 0);
    EXPECT_FALSE(Physics2D_CUSTOM_GetIgnoreLayerCollision(7, 9));
}

// The pair of two colliders is kept; the same collider twice and a null
// collider (or a gone one) do nothing and answer false.
TEST_F(Physics2DSettingsCallTest, IgnoreCollisionKeepsRealPairsOnly)
{
    BoxCollider2D& a = AddBox2D("A", Vector3f(0, 0, 0));
    BoxCollider2D& b = AddBox2D("B", Vector3f(5, 0, 0));
    MonoObject* wrapperA = Scripting::ScriptingWrapperFor(&a);
    MonoObject* wrapperB = Scripting::ScriptingWrapperFor(&b);
    ASSERT_NE(nullptr, wrapperA);

    // None of these three calls may record a pair. A collider paired with itself would otherwise
    // raise the count checked below.
    Physics2D_CUSTOM_IgnoreCollision(wrapperA, wrapperA, 1);
    Physics2D_CUSTOM_IgnoreCollision(wrapperA, nullptr, 1);
    Physics2D_CUSTOM_IgnoreCollision(nullptr, nullptr, 1);
    EXPECT_EQ(0u, manager->GetIgnoredPairCount());
    EXPECT_FALSE(Physics2D_CUSTOM_GetIgnoreCollision(wrapperA, wrapperA));
    EXPECT_FALSE(Physics2D_CUSTOM_GetIgnoreCollision(wrapperA, nullptr));

    // Added as A then B, but queried and removed as B then A, so the pair has to be kept without
    // an order. The 3 again stands for any non-zero flag.
    Physics2D_CUSTOM_IgnoreCollision(wrapperA, wrapperB, 3);
    EXPECT_EQ(1u, manager->GetIgnoredPairCount());
    EXPECT_TRUE(Physics2D_CUSTOM_GetIgnoreCollision(wrapperB, wrapperA));
    Physics2D_CUSTOM_IgnoreCollision(wrapperB, wrapperA, 0);
    EXPECT_FALSE(Physics2D_CUSTOM_GetIgnoreCollision(wrapperA, wrapperB));
}

TEST_F(Physics2DSettingsCallTest, TouchTestsAnswerForContactsAndFalseForNull)
{
    BoxCollider2D& ground = AddBox2D("Ground", Vector3f(0, 0, 0));
    ground.GetGameObject().SetLayer(4);
    // With boxes one unit high, centres 0.95 apart overlap by 0.05, so the contact exists from the
    // start and does not wait for a fall.
    Rigidbody2D& body = AddBody2D("Box", Vector3f(0, 0.95f, 0));
    BoxCollider2D& box = *body.GetGameObject().QueryComponent<BoxCollider2D>();
    BoxCollider2D& apart = AddBox2D("Apart", Vector3f(20, 0, 0));
    // Contacts are made while the world steps, so the touch tests have nothing to find before
    // this. The ground's layer is set earlier for the same reason.
    Step(2);
    MonoObject* groundWrapper = Scripting::ScriptingWrapperFor(&ground);
    MonoObject* boxWrapper = Scripting::ScriptingWrapperFor(&box);
    EXPECT_TRUE(Physics2D_CUSTOM_IsTouching(boxWrapper, groundWrapper));
    EXPECT_FALSE(Physics2D_CUSTOM_IsTouching(boxWrapper, Scripting::ScriptingWrapperFor(&apart)));
    EXPECT_FALSE(Physics2D_CUSTOM_IsTouching(boxWrapper, nullptr));
    // A collider does not count as touching itself, even while it has a real contact.
    EXPECT_FALSE(Physics2D_CUSTOM_IsTouching(boxWrapper, boxWrapper));
    // The mask has one bit per layer: 1 << 4 picks the ground's layer 4, while 1 << 5 picks a
    // layer the box does not touch.
    EXPECT_TRUE(Physics2D_CUSTOM_IsTouchingLayers(boxWrapper, 1 << 4));
    EXPECT_FALSE(Physics2D_CUSTOM_IsTouchingLayers(boxWrapper, 1 << 5));
    // -1 selects all 32 layers, so the false answer comes from the null collider and not from the
    // mask.
    EXPECT_FALSE(Physics2D_CUSTOM_IsTouchingLayers(nullptr, -1));
}
