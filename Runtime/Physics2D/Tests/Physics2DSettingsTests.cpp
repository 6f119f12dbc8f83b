// The 2D physics settings: reset values, setters and the solver tunables,
// gravity and waking, the layer matrix and the serialized forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Settings.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// These tests check the 2D physics settings object that the fixture provides, in three places: its
// own fields, the solver's global b2_ tunables and the live physics world. Setters are expected to
// reach the solver or the world at once, while CheckConsistency may repair fields only. The
// serialization tests send the same fields through streamed bytes, a type tree and an older stored
// layout. FillDistinct and ExpectSame serve the streamed round trips, and Fields serves the older
// layout. The tunables outlive a single call, so the tests that alter them, or fill the fields
// with odd values, end with Reset.
typedef Physics2DWorldTest Physics2DSettingsTest;

// Gives the reader a target it can transfer into, and passes the transfer on to an existing
// settings object. The type string has to match the root type name of the stored tree built in
// OlderFilesAndShortMatrices. The pointer is borrowed, so the settings must outlive the wrapper.
struct Fields
{
    Physics2DSettings* settings;
    static const char* GetTypeString() { return "Physics2DSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        settings->Transfer(transfer);
    }
};

// Gives the numeric fields values that differ from one another, so a transfer that swaps two of
// them of the same type is caught by ExpectSame. It writes the fields directly, so no setter
// clamps a value or pushes it to the solver.
void FillDistinct(Physics2DSettings& s)
{
    s.m_Gravity = Vector2f(1.5f, -2.5f);
    s.m_VelocityIterations = 11;
    s.m_PositionIterations = 7;
    // The eleven floats run from 0.125 to 2.625 in steps of 0.25. These values are exact in
    // binary, so they can be compared for equality after a round trip.
    float value = 0.125f;
    for (float* field : {&s.m_VelocityThreshold, &s.m_MaxLinearCorrection, &s.m_MaxAngularCorrection,
                         &s.m_MaxTranslationSpeed, &s.m_MaxRotationSpeed, &s.m_MinPenetrationForPenalty,
                         &s.m_BaumgarteScale, &s.m_BaumgarteTimeOfImpactScale, &s.m_TimeToSleep,
                         &s.m_LinearSleepTolerance, &s.m_AngularSleepTolerance})
    {
        *field = value;
        value += 0.25f;
    }
    s.m_QueriesHitTriggers = false;
    s.m_QueriesStartInColliders = true;
    s.m_ChangeStopsCallbacks = true;
    // Row 0 becomes 0x01020304, row 1 0x02040608 and row 31 0x20406080, so both a misplaced row
    // and a wrong byte order show up. The pattern is not symmetric as a real layer matrix is: row
    // 0 has bit 2 set, but row 2 (0x0306090C) lacks bit 0. It is fit for transfer tests only.
    for (size_t i = 0; i < s.m_LayerCollisionMatrix.size(); ++i)
        s.m_LayerCollisionMatrix[i] = 0x01020304u * (uint32_t)(i + 1);
}

// Floats are compared exactly, because a transfer must keep every bit and has no reason to round.
// The default material is not part of the comparison.
void ExpectSame(const Physics2DSettings& a, const Physics2DSettings& b)
{
    EXPECT_EQ(a.m_Gravity.x, b.m_Gravity.x);
    EXPECT_EQ(a.m_Gravity.y, b.m_Gravity.y);
    EXPECT_EQ(a.m_VelocityIterations, b.m_VelocityIterations);
    EXPECT_EQ(a.m_PositionIterations, b.m_PositionIterations);
    EXPECT_EQ(a.m_VelocityThreshold, b.m_VelocityThreshold);
    EXPECT_EQ(a.m_MaxLinearCorrection, b.m_MaxLinearCorrection);
    EXPECT_EQ(a.m_MaxAngularCorrection, b.m_MaxAngularCorrection);
    EXPECT_EQ(a.m_MaxTranslationSpeed, b.m_MaxTranslationSpeed);
    EXPECT_EQ(a.m_MaxRotationSpeed, b.m_MaxRotationSpeed);
    EXPECT_EQ(a.m_MinPenetrationForPenalty, b.m_MinPenetrationForPenalty);
    EXPECT_EQ(a.m_BaumgarteScale, b.m_BaumgarteScale);
    EXPECT_EQ(a.m_BaumgarteTimeOfImpactScale, b.m_BaumgarteTimeOfImpactScale);
    EXPECT_EQ(a.m_TimeToSleep, b.m_TimeToSleep);
    EXPECT_EQ(a.m_LinearSleepTolerance, b.m_LinearSleepTolerance);
    EXPECT_EQ(a.m_AngularSleepTolerance, b.m_AngularSleepTolerance);
    EXPECT_EQ(a.m_QueriesHitTriggers, b.m_QueriesHitTriggers);
    EXPECT_EQ(a.m_QueriesStartInColliders, b.m_QueriesStartInColliders);
    EXPECT_EQ(a.m_ChangeStopsCallbacks, b.m_ChangeStopsCallbacks);
    // The sizes must agree before the rows are indexed. A failed ASSERT returns from this helper
    // only, and the calling test goes on.
    ASSERT_EQ(a.m_LayerCollisionMatrix.size(), b.m_LayerCollisionMatrix.size());
    for (size_t i = 0; i < a.m_LayerCollisionMatrix.size(); ++i)
        EXPECT_EQ(a.m_LayerCollisionMatrix[i], b.m_LayerCollisionMatrix[i]) << i;
}
}

// Checks the starting state in the fields and in the solver's globals together, since a default
// that never reached the solver would look right in the fields alone.
TEST_F(Physics2DSettingsTest, ResetValuesAndTunables)
{
    EXPECT_EQ(19, Physics2DSettings::GetClassIDStatic());
    EXPECT_EQ(settings, GetPhysics2DSettingsPtr());
    EXPECT_EQ(0.0f, settings->m_Gravity.x);
    EXPECT_EQ(-9.81f, settings->m_Gravity.y);
    EXPECT_EQ(8, settings->m_VelocityIterations);
    EXPECT_EQ(3, settings->m_PositionIterations);
    EXPECT_TRUE(settings->m_QueriesHitTriggers);
    EXPECT_TRUE(settings->m_QueriesStartInColliders);
    EXPECT_FALSE(settings->m_ChangeStopsCallbacks);
    ASSERT_EQ(32u, settings->m_LayerCollisionMatrix.size());
    // Every ordered pair is asked, 1024 in all, so a bit missing from only one half of the matrix
    // is found as well.
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            EXPECT_FALSE(settings->GetIgnoreLayerCollision(i, j));
    EXPECT_FLOAT_EQ(0.01f, b2_polygonRadius);
    // The angular limit is held in degrees by the settings and in radians by the solver: 8 degrees
    // are about 0.1396 radians.
    EXPECT_FLOAT_EQ(8.0f * 0.017453292f, b2_maxAngularCorrection);
    EXPECT_FLOAT_EQ(100.0f * 100.0f, b2_maxTranslationSquared);
    EXPECT_FLOAT_EQ(0.75f, b2_toiBaugarte);

    // Reset leaves the world's gravity alone.
    GetPhysicsWorld2D()->SetGravity(b2Vec2(3.0f, 4.0f));
    settings->Reset();
    EXPECT_EQ(3.0f, GetPhysicsWorld2D()->GetGravity().x);
}

TEST_F(Physics2DSettingsTest, SettersClampAndPushTunables)
{
    // Position iterations get -1, 0 and 2, which are stored as 1, 1 and 2. Velocity iterations get
    // -5, -4 and -2, which all end at 1.
    for (int in : {-1, 0, 2})
    {
        settings->SetPositionIterations(in);
        EXPECT_EQ(in < 1 ? 1 : in, settings->m_PositionIterations) << in;
        settings->SetVelocityIterations(in - 4);
        EXPECT_EQ(1, settings->m_VelocityIterations) << in;
    }
    // Angles are given in degrees and reach the solver in radians, so 90 arrives as pi/2.
    settings->SetMaxAngularCorrection(90.0f);
    EXPECT_NEAR(1.5707963f, b2_maxAngularCorrection, 1e-6f);
    // The solver keeps the square of this limit in a global of its own. Both must change together,
    // here to 3 and 9, or the two would describe different limits.
    settings->SetMaxTranslationSpeed(3.0f);
    EXPECT_EQ(3.0f, b2_maxTranslation);
    EXPECT_EQ(9.0f, b2_maxTranslationSquared);
    // Zero is raised to the minimum of 0.0001 degrees before the conversion, which gives about
    // 1.745e-6 radians. The tolerance is 1e-12 because a usual one of 1e-6 would be nearly as
    // large as the value itself.
    settings->SetMaxRotationSpeed(0.0f);
    EXPECT_EQ(0.0001f, settings->m_MaxRotationSpeed);
    EXPECT_NEAR(1.7453292e-6f, b2_maxRotation, 1e-12f);
    settings->SetMaxRotationSpeed(360.0f);
    EXPECT_NEAR(6.2831853f, b2_maxRotation, 1e-6f);
    EXPECT_NEAR(6.2831853f * 6.2831853f, b2_maxRotationSquared, 1e-4f);
    settings->SetAngularSleepTolerance(180.0f);
    EXPECT_NEAR(3.1415926f, b2_angularSleepTolerance, 1e-6f);
    // This setting becomes the solver's polygon radius and has a narrower range than the others
    // tested here: 0 is raised to 0.0001 and 5 is cut to 1.
    settings->SetMinPenetrationForPenalty(0.0f);
    EXPECT_EQ(0.0001f, settings->m_MinPenetrationForPenalty);
    EXPECT_EQ(0.0001f, b2_polygonRadius);
    settings->SetMinPenetrationForPenalty(5.0f);
    EXPECT_EQ(1.0f, b2_polygonRadius);
    // The upper limit is 1000000, and the solver must get the clamped value, not the 2000000
    // passed in.
    settings->SetTimeToSleep(2e6f);
    EXPECT_EQ(1000000.0f, settings->m_TimeToSleep);
    EXPECT_EQ(1000000.0f, b2_timeToSleep);
    settings->SetBaumgarteTOIScale(0.5f);
    EXPECT_EQ(0.5f, b2_toiBaugarte);
    settings->Reset();
}

// The fields are written directly to get past the setters, which would clamp them and push them
// on. CheckConsistency must then repair the fields and leave the solver's globals as they were.
TEST_F(Physics2DSettingsTest, CheckConsistencyClampsWithoutTouchingTheSolver)
{
    settings->m_VelocityIterations = -2;
    settings->m_TimeToSleep = 0.0f;
    settings->m_MinPenetrationForPenalty = 7.0f;
    settings->m_AngularSleepTolerance = 5e6f;
    // Taken before the call, because the expected result is whatever the solver held at that time
    // and not a fixed number.
    const float sleepBefore = b2_timeToSleep;
    const float radiusBefore = b2_polygonRadius;
    settings->CheckConsistency();
    EXPECT_EQ(1, settings->m_VelocityIterations);
    EXPECT_EQ(0.0001f, settings->m_TimeToSleep);
    EXPECT_EQ(1.0f, settings->m_MinPenetrationForPenalty);
    EXPECT_EQ(1000000.0f, settings->m_AngularSleepTolerance);
    EXPECT_EQ(sleepBefore, b2_timeToSleep);
    EXPECT_EQ(radiusBefore, b2_polygonRadius);
    settings->Reset();
}

// Compares three sleeping bodies: a dynamic one with gravity scale 2, a dynamic one with scale 0
// and a kinematic one. Only the first can be moved by gravity, so only it may wake.
TEST_F(Physics2DSettingsTest, GravityWakesOnlyDynamicBodiesThatGravityMoves)
{
    b2World* world = GetPhysicsWorld2D();
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.gravityScale = 2.0f;
    b2Body* scaled = world->CreateBody(&def);
    // One definition serves all three bodies. The solver copies the values when it creates a body,
    // so later changes do not reach the earlier ones.
    def.gravityScale = 0.0f;
    b2Body* unscaled = world->CreateBody(&def);
    def.type = b2_kinematicBody;
    def.gravityScale = 1.0f;
    b2Body* kinematic = world->CreateBody(&def);
    for (b2Body* body : {scaled, unscaled, kinematic})
        body->SetAwake(false);

    // The gravity does change here, but a zero gravity sets nothing in motion, so even the scaled
    // body has to stay asleep.
    settings->SetGravity(Vector2f(0.0f, 0.0f));
    EXPECT_EQ(0.0f, world->GetGravity().y);
    EXPECT_FALSE(scaled->IsAwake());

    settings->SetGravity(Vector2f(0.0f, -1.0f));
    EXPECT_EQ(-1.0f, world->GetGravity().y);
    EXPECT_TRUE(scaled->IsAwake());
    EXPECT_FALSE(unscaled->IsAwake());
    EXPECT_FALSE(kinematic->IsAwake());
    // These bodies were made directly in the world and belong to no component, so the test removes
    // them itself.
    for (b2Body* body : {scaled, unscaled, kinematic})
        world->DestroyBody(body);
}

// A set bit means that the two layers collide. Each pair is stored twice, as bit j of row i and
// bit i of row j, and both must change together.
TEST_F(Physics2DSettingsTest, LayerMatrixStaysSymmetricAndRefusesBadLayers)
{
    settings->IgnoreLayerCollision(12, 31, true);
    // Ignoring the pair 12 and 31 clears bit 31 of row 12, leaving 0x7FFFFFFF, and bit 12 of row
    // 31, leaving 0xFFFFEFFF.
    EXPECT_EQ(0x7FFFFFFFu, settings->m_LayerCollisionMatrix[12]);
    EXPECT_EQ(~(1u << 12), settings->m_LayerCollisionMatrix[31]);
    EXPECT_TRUE(settings->GetIgnoreLayerCollision(31, 12));
    settings->IgnoreLayerCollision(12, 31, false);
    EXPECT_EQ(0xFFFFFFFFu, settings->m_LayerCollisionMatrix[12]);
    EXPECT_EQ(0xFFFFFFFFu, settings->m_LayerCollisionMatrix[31]);

    LogCapture log;
    // One bad layer lies below the range and the other just above it, once as the second argument
    // and once as the first, so both arguments and both ends are checked.
    settings->IgnoreLayerCollision(5, -1, false);
    settings->IgnoreLayerCollision(32, 0, true);
    EXPECT_EQ(2, log.Count("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"));
    // A query with a bad layer logs its own message and answers false, which means not ignored.
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(0, 40));
    EXPECT_EQ(1, log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"));
    // The refused calls must leave all rows untouched. The call with layer 32 is the telling one,
    // since it asked for a bit to be cleared.
    for (uint32_t row : settings->m_LayerCollisionMatrix)
        EXPECT_EQ(0xFFFFFFFFu, row);
}

TEST_F(Physics2DSettingsTest, StreamedFormsRoundTrip)
{
    FillDistinct(*settings);
    Physics2DSettings* copy = static_cast<Physics2DSettings*>(Produce(Physics2DSettings::GetClassIDStatic()));
    dynamic_array<uint8_t> bytes = WriteStreamed(*settings);
    // 2 + 2 ints + 11 floats + 3 bools aligned to 4 + PPtr (4 + 8) + count + 32 rows.
    EXPECT_EQ((size_t)(8 + 12 + 8 + 44 + 4 + 4 + 128), bytes.size());
    // The count returned must equal the bytes written, which shows that reading consumes exactly
    // what writing produced.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    ExpectSame(*settings, *copy);

    // The second form is read into a fresh object, so values left by the first read cannot hide a
    // field that was skipped.
    Physics2DSettings* swapped = static_cast<Physics2DSettings*>(Produce(Physics2DSettings::GetClassIDStatic()));
    dynamic_array<uint8_t> swappedBytes = WriteStreamed<true>(*settings);
    EXPECT_EQ(swappedBytes.size(), ReadStreamed<true>(swappedBytes, *swapped));
    ExpectSame(*settings, *swapped);
    settings->Reset();
}

// The order is part of the format: streamed bytes carry no field names, so moving a field would
// change the meaning of stored data.
TEST_F(Physics2DSettingsTest, TypeTreeOrderAndFlags)
{
    TypeTree tree;
    GenerateTypeTree(*settings, &tree);
    // Version 2 is the present layout. Version 1 has the older names read in
    // OlderFilesAndShortMatrices.
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        names.push_back(field.Name());
        // The flags are tested through masks, so other bits may change freely. A missing field
        // would skip its flag check without a failure here, but the name list compared below would
        // catch it.
        if (names.back() == "m_Gravity")
        {
            EXPECT_EQ(0x200000u, field.GetNode().m_MetaFlag & 0x200000u);
        }
        if (names.back() == "m_LayerCollisionMatrix")
        {
            EXPECT_EQ(1u, field.GetNode().m_MetaFlag & 1u);
        }
        if (names.back() == "m_ChangeStopsCallbacks")
        {
            EXPECT_NE(0u, field.GetNode().m_MetaFlag & 0x4000u);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"m_Gravity", "m_DefaultMaterial", "m_VelocityIterations",
                                        "m_PositionIterations", "m_VelocityThreshold", "m_MaxLinearCorrection",
                                        "m_MaxAngularCorrection", "m_MaxTranslationSpeed", "m_MaxRotationSpeed",
                                        "m_MinPenetrationForPenalty", "m_BaumgarteScale",
                                        "m_BaumgarteTimeOfImpactScale", "m_TimeToSleep", "m_LinearSleepTolerance",
                                        "m_AngularSleepTolerance", "m_QueriesHitTriggers",
                                        "m_QueriesStartInColliders", "m_ChangeStopsCallbacks",
                                        "m_LayerCollisionMatrix"}),
              names);
}

TEST_F(Physics2DSettingsTest, OlderFilesAndShortMatrices)
{
    // Version 1 names the query options after raycasts.
    {
        TypeTree stored;
        SetTypeTreeRoot(stored, "Physics2DSettings", "Base", 1);
        AddTypeTreeNode(stored, stored.Root(), "bool", "m_RaycastsHitTriggers", 1, 0);
        AddTypeTreeNode(stored, stored.Root(), "bool", "m_RaycastsStartInColliders", 1, 0);
        FinishTypeTree(stored);
        // One value is 1 and the other 0, so exchanging the two renamed fields would fail. The 0
        // also differs from the reset value of true, so it must really have been read.
        dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored)
                                           .Set("m_RaycastsHitTriggers", 1)
                                           .Set("m_RaycastsStartInColliders", 0)
                                           .Write();
        Fields fields{settings};
        ReadSafe(stored, bytes, fields);
        EXPECT_TRUE(settings->m_QueriesHitTriggers);
        EXPECT_FALSE(settings->m_QueriesStartInColliders);
    }
    // A stream with 20 rows is lengthened to 32 with all-colliding rows.
    {
        // Shortens the matrix in the source object, so that the stream itself holds a count of 20.
        settings->m_LayerCollisionMatrix.resize_initialized(20);
        for (uint32_t& row : settings->m_LayerCollisionMatrix)
            row = 0x12345678u;
        dynamic_array<uint8_t> bytes = WriteStreamed(*settings);
        Physics2DSettings* copy = static_cast<Physics2DSettings*>(Produce(Physics2DSettings::GetClassIDStatic()));
        ReadStreamed(bytes, *copy);
        ASSERT_EQ(32u, copy->m_LayerCollisionMatrix.size());
        // The last stored row must survive, which shows that lengthening starts at row 20 and does
        // not rewrite earlier ones.
        EXPECT_EQ(0x12345678u, copy->m_LayerCollisionMatrix[19]);
        for (size_t i = 20; i < 32; ++i)
            EXPECT_EQ(0xFFFFFFFFu, copy->m_LayerCollisionMatrix[i]) << i;
    }
    settings->Reset();
}

// NaN is outside every range: the setters and CheckConsistency store the
// minimum, and the solver never sees it.
TEST_F(Physics2DSettingsTest, NaNTunablesBecomeTheMinimum)
{
    typedef void (Physics2DSettings::*Setter)(float);
    // Ties each setter to the field it must write, so a single loop can cover all eleven float
    // settings.
    struct NaNCase
    {
        Setter set;
        float Physics2DSettings::*field;
    };
    const NaNCase cases[] = {
        {&Physics2DSettings::SetVelocityThreshold, &Physics2DSettings::m_VelocityThreshold},
        {&Physics2DSettings::SetMaxLinearCorrection, &Physics2DSettings::m_MaxLinearCorrection},
        {&Physics2DSettings::SetMaxAngularCorrection, &Physics2DSettings::m_MaxAngularCorrection},
        {&Physics2DSettings::SetMaxTranslationSpeed, &Physics2DSettings::m_MaxTranslationSpeed},
        {&Physics2DSettings::SetMaxRotationSpeed, &Physics2DSettings::m_MaxRotationSpeed},
        {&Physics2DSettings::SetMinPenetrationForPenalty, &Physics2DSettings::m_MinPenetrationForPenalty},
        {&Physics2DSettings::SetBaumgarteScale, &Physics2DSettings::m_BaumgarteScale},
        {&Physics2DSettings::SetBaumgarteTOIScale, &Physics2DSettings::m_BaumgarteTimeOfImpactScale},
        {&Physics2DSettings::SetTimeToSleep, &Physics2DSettings::m_TimeToSleep},
        {&Physics2DSettings::SetLinearSleepTolerance, &Physics2DSettings::m_LinearSleepTolerance},
        {&Physics2DSettings::SetAngularSleepTolerance, &Physics2DSettings::m_AngularSleepTolerance},
    };
    // Every ordered comparison with NaN is false, so a clamp that only asks whether a value is
    // below the minimum or above the maximum would let it through.
    const float nan = std::nanf("");
    // The whole list is checked after each setter, so a NaN that reaches a tunable other than the
    // setter's own is seen too. The printed index tells which setter was called.
    const float* tunables[] = {&b2_polygonRadius, &b2_velocityThreshold, &b2_maxLinearCorrection,
                               &b2_maxAngularCorrection, &b2_maxTranslation, &b2_maxRotation, &b2_baumgarte,
                               &b2_toiBaugarte, &b2_timeToSleep, &b2_linearSleepTolerance,
                               &b2_angularSleepTolerance};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        (settings->*cases[i].set)(nan);
        EXPECT_EQ(0.0001f, settings->*cases[i].field) << i;
        for (const float* tunable : tunables)
            EXPECT_TRUE(std::isfinite(*tunable)) << i;
    }
    settings->Reset();
    // NaN has to be written straight into the fields here, because the setters have just been
    // shown to replace it.
    for (const NaNCase& c : cases)
        settings->*c.field = nan;
    settings->CheckConsistency();
    for (const NaNCase& c : cases)
        EXPECT_EQ(0.0001f, settings->*c.field);
    settings->Reset();
}
