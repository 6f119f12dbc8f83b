/*
 * Exercises the wind manager's cycle: zones produce a force, Update steps the registered global
 * winds at a given time, and trees ask for a wind with TickWind or GetWind. A tree near a
 * spherical zone gets a local wind in its slot, which the manager creates and later drops, while
 * other trees share the global wind. The order of Update and TickWind matters throughout, because
 * a tick marks a wind as wanted and the next Update acts on it. The later tests check the shader
 * property sheets filled from a wind and a tree's times, and the hook that steps the process's own
 * manager from the game time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Trees/Tests/WindTestSupport.h"

using namespace windtests;

namespace
{
const AABB kTreeBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));

/// A manager of its own per test (the zone list and the local-wind pool are the process's).
class WindManagerTest : public WindZoneTest
{
protected:
    void TearDown() override
    {
        // Slots that never got a wind, or whose wind the manager has dropped, hold null here,
        // which DeleteLocalWind accepts. The rest must be released because the pool they come from
        // outlives this fixture's manager.
        for (SpeedTreeLocalWind* local : m_Slots)
            m_Manager.DeleteLocalWind(local);
        WindZoneTest::TearDown();
    }

    /// A tree's local-wind slot that the fixture releases after the test.
    SpeedTreeLocalWind*& NewSlot()
    {
        // The result refers to an element of the vector, so it stays valid only while the vector
        // does not reallocate. The 16 places reserved in SetUp are therefore the limit of slots
        // per test.
        m_Slots.push_back(nullptr);
        return m_Slots.back();
    }

    SpeedTreeWindManager m_Manager;
    std::vector<SpeedTreeLocalWind*> m_Slots = std::vector<SpeedTreeLocalWind*>(0);

    void SetUp() override
    {
        WindZoneTest::SetUp();
        m_Slots.reserve(16);
    }
};

const float* Values(const ShaderPropertySheet& sheet)
{
    // Reads the sheet's raw value bytes as consecutive floats. The pointer is good only until the
    // sheet's values are reallocated.
    return reinterpret_cast<const float*>(sheet.GetValues().data());
}
}

TEST_F(WindManagerTest, WithoutZonesAnIdleGlobalWindGivesTreesNoWind)
{
    SpeedTreeWind asset = MakeCurvedWind();
    m_Manager.RegisterGlobalWind(asset);
    SpeedTreeWindTimes times;
    // Stale, non-zero times make it visible that a tick without wind resets both the stamp and the
    // accumulated times.
    times.m_TickStamp = 4.0f;
    times.m_Times[3] = 2.0f;
    SpeedTreeLocalWind*& slot = NewSlot();
    EXPECT_EQ(nullptr, m_Manager.TickWind(times, slot, kTreeBox, asset));
    EXPECT_EQ(0.0f, times.m_TickStamp);
    EXPECT_EQ(0.0f, times.m_Times[3]);
    EXPECT_EQ(nullptr, slot);
    EXPECT_FALSE(m_Manager.GetGlobalWinds()[0].used);

    // An unregistered wind is nobody's global wind either.
    SpeedTreeWind other = MakeCurvedWind();
    // A non-zero target would make this wind worth returning, so the null result comes from its
    // not being registered.
    other.m_fTargetStrength = 1.0f;
    EXPECT_EQ(nullptr, m_Manager.GetWind(kTreeBox, slot, other));
}

TEST_F(WindManagerTest, RegistrationKeepsOneEntryPerWind)
{
    SpeedTreeWind a, b;
    // The manager's time is set before registering, so that the 3.0 found in the wind below can
    // only come from the registration.
    m_Manager.Update(3.0f);
    m_Manager.RegisterGlobalWind(a);
    EXPECT_EQ(3.0, a.m_dLastTime) << "registering steps the wind disabled at the manager's time";
    EXPECT_EQ(1.0f, TableValue(a, 0, 0));
    // Registering a again must not add an entry: a, a and b give 2 entries, not 3.
    m_Manager.RegisterGlobalWind(a);
    m_Manager.RegisterGlobalWind(b);
    ASSERT_EQ(2u, m_Manager.GetGlobalWinds().size());
    SpeedTreeWind unknown;
    // Removing a wind that was never registered leaves the list as it was.
    m_Manager.UnregisterGlobalWind(unknown);
    EXPECT_EQ(2u, m_Manager.GetGlobalWinds().size());
    m_Manager.UnregisterGlobalWind(a);
    ASSERT_EQ(1u, m_Manager.GetGlobalWinds().size());
    EXPECT_EQ(&b, m_Manager.GetGlobalWinds()[0].wind);
}

TEST_F(WindManagerTest, DirectionalZonesSteerTheGlobalWindsTreesAskFor)
{
    WindZone& gale = NewZone(0, Vector3f(0, 0, 0));
    gale.SetWindMain(0.8f);
    WindZone& other = NewZone(2, Vector3f(0, 0, 0)); // neither global nor local
    (void)other;
    // Both winds are registered and see the same zones; they differ in that a tree asks for only
    // one of them.
    SpeedTreeWind asked = MakeCurvedWind(), unasked = MakeCurvedWind();
    asked.m_sParams.m_fStrengthResponse = 2.0f;
    m_Manager.RegisterGlobalWind(asked);
    m_Manager.RegisterGlobalWind(unasked);

    m_Manager.Update(0.5f);
    const Vector3f g = m_Manager.GetCachedGlobalWindVector();
    EXPECT_FLOAT_EQ(0.8f, g.z);
    EXPECT_EQ(0.0f, g.x);

    SpeedTreeWindTimes times;
    SpeedTreeLocalWind*& slot = NewSlot();
    // This tick is the request that separates the two winds. At the Update to 1.0 both take the
    // time, but only the asked wind has 0.8 as its target strength.
    EXPECT_EQ(&asked, m_Manager.TickWind(times, slot, kTreeBox, asked)) << "in transition towards the gale";
    EXPECT_EQ(nullptr, slot) << "a mode-2 zone makes no local wind";
    m_Manager.Update(1.0f);
    EXPECT_EQ(0.8f, asked.m_fTargetStrength);
    EXPECT_EQ(1.0, asked.m_dLastTime);
    EXPECT_EQ(0.0f, unasked.m_fTargetStrength);
    EXPECT_EQ(1.0, unasked.m_dLastTime) << "unasked winds only take the time";

    // Ticking twice in one manager tick advances the times once.
    m_Manager.Update(1.5f);
    ASSERT_EQ(&asked, m_Manager.TickWind(times, slot, kTreeBox, asked));
    // The times started at zero and the tick at 0.5 had no step to add, so after this tick they
    // equal exactly one oscillation step. The stamp of 1.5 then matches the manager's time, and a
    // repeated tick adds nothing.
    const float once = times.m_Times[0];
    EXPECT_EQ(1.5f, times.m_TickStamp);
    m_Manager.TickWind(times, slot, kTreeBox, asked);
    EXPECT_EQ(once, times.m_Times[0]);
    EXPECT_EQ(asked.m_afOscillationStep[0], once) << "the first tick found no step yet";
    EXPECT_NE(0.0f, once);
}

TEST_F(WindManagerTest, SphericalZonesGiveTreesLocalWindsThatSettleBackOnTheGlobalWind)
{
    // Without pulsing the zone's force is constant, so the global vector holds still and the local
    // wind can settle on it later.
    NewZone(0, Vector3f(0, 0, 0)).SetWindPulseMagnitude(0.0f);
    SpeedTreeWind asset = MakeCurvedWind();
    asset.m_sParams.m_fStrengthResponse = 1.0f;
    asset.m_sParams.m_fDirectionResponse = 1.0f;
    m_Manager.RegisterGlobalWind(asset);
    SpeedTreeWindTimes times;
    SpeedTreeLocalWind*& slot = NewSlot();
    float t = 0.0f;
    // Each frame ticks before it updates, so the wind counts as in use at every update. Ten steps
    // of 0.1 bring it to about 1.0, giving it a running state worth copying.
    for (int frame = 0; frame < 10; ++frame)
    {
        m_Manager.TickWind(times, slot, kTreeBox, asset);
        m_Manager.Update(t += 0.1f);
    }
    // A directional zone alone is served by the shared global wind and fills no slot.
    ASSERT_EQ(nullptr, slot);

    // Made while the global wind is in use: an exact copy of its state, then steered.
    WindZone& puff = NewZone(1, Vector3f(0, 0.5f, -4));
    // The tree's box is centred 4 units along z from the zone, well within the radius of 10.
    puff.SetRadius(10.0f);
    SpeedTreeWind* wind = m_Manager.TickWind(times, slot, kTreeBox, asset);
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(&slot->m_Wind, wind);
    EXPECT_EQ(1u, m_Manager.GetLocalWinds().size());
    // The comparisons cover the running state as well as the settings: last time, strength,
    // oscillation times and shader table all match the global wind at the moment of creation.
    EXPECT_EQ(asset.m_dLastTime, wind->m_dLastTime);
    EXPECT_EQ(asset.m_fStrength, wind->m_fStrength);
    EXPECT_EQ(0, std::memcmp(asset.m_afOscillationTime, wind->m_afOscillationTime, sizeof(asset.m_afOscillationTime)));
    EXPECT_EQ(0, std::memcmp(asset.m_afShaderTable, wind->m_afShaderTable, sizeof(asset.m_afShaderTable)));
    // The directional zone and the spherical zone each give 1 in the same direction, so the target
    // is 1 + 1 = 2.
    EXPECT_FLOAT_EQ(2.0f, wind->m_fTargetStrength) << "steered by the global plus the local sum (no falloff)";
    EXPECT_TRUE(slot->m_Used);

    // The zone goes; the local wind transitions back and is dropped once settled.
    puff.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    int frames = 0;
    // The limit of 200 frames ends the loop if the wind never settles; the null check after it
    // then fails.
    while (slot != nullptr && frames < 200)
    {
        // Worked out before the tick, because the tick may drop the local wind that is read here.
        // Settled means that no transition is running and that the target vector lies within 1e-5
        // of the global one, the limit 1e-10 being a squared length.
        const bool settled = !slot->m_Wind.InTransition() &&
                             SqrMagnitude(slot->m_Wind.m_vTargetDirection * slot->m_Wind.m_fTargetStrength -
                                          m_Manager.GetCachedGlobalWindVector()) <= 1e-10f;
        SpeedTreeWind* got = m_Manager.TickWind(times, slot, kTreeBox, asset);
        EXPECT_EQ(settled, slot == nullptr) << frames;
        // The frame that drops the local wind already returns the global one, so the tree has a
        // wind in every frame of the change.
        EXPECT_EQ(slot == nullptr ? &asset : &slot->m_Wind, got);
        m_Manager.Update(t += 0.1f);
        ++frames;
    }
    EXPECT_EQ(nullptr, slot);
    EXPECT_GT(frames, 5) << "the wind first transitions back";
    EXPECT_TRUE(m_Manager.GetLocalWinds().empty());
}

TEST_F(WindManagerTest, LocalWindsWithoutAGlobalWindInUseStartFromTheAssetsSettings)
{
    WindZone& puff = NewZone(1, Vector3f(0, 0.5f, -4));
    puff.SetRadius(10.0f);
    SpeedTreeWind asset = MakeCurvedWind();
    asset.SetOption(SpeedTreeWind::ROLLING, true);
    asset.m_afOscillationTime[2] = 7.0f; // running state that a settings copy leaves behind
    // No global wind is registered, so the new local wind has no running state to copy. It takes
    // only the asset's settings, and its first step happens at this time.
    m_Manager.Update(2.0f);
    SpeedTreeLocalWind*& slot = NewSlot();
    SpeedTreeWind* wind = m_Manager.GetWind(kTreeBox, slot, asset);
    ASSERT_NE(nullptr, wind);
    EXPECT_EQ(0, std::memcmp(&asset.m_sParams, &wind->m_sParams, sizeof(asset.m_sParams)));
    EXPECT_TRUE(wind->IsOptionEnabled(SpeedTreeWind::ROLLING));
    EXPECT_EQ(0.0f, wind->m_afOscillationTime[2]);
    EXPECT_EQ(2.0, wind->m_dLastTime) << "stepped at the manager's time";
    // The spherical zone is the only source here, so the target is its own strength of 1, against
    // 2 where a directional zone adds to it.
    EXPECT_FLOAT_EQ(1.0f, wind->m_fTargetStrength);

    // Deleting forgets it; null does nothing.
    m_Manager.DeleteLocalWind(slot);
    // The call cannot clear the caller's pointer, since it also takes a plain nullptr. Without
    // this line TearDown would delete the same wind a second time.
    slot = nullptr;
    m_Manager.DeleteLocalWind(nullptr);
    EXPECT_TRUE(m_Manager.GetLocalWinds().empty());
}

TEST_F(WindManagerTest, ZonesThatCancelOrAreNeitherModeMakeNoLocalWind)
{
    const struct
    {
        const char* what;
        int modeA, modeB;
    } cases[] = {{"two spherical zones cancelling exactly", 1, 1}, {"two zones of mode 2", 2, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // In the first case the zones stand at x = 3 and x = -3, equally far from the tree, so
        // their forces are opposite and sum to zero. A zero sum must count as no local wind.
        WindZone& a = NewZone(c.modeA, Vector3f(3, 0.5f, 0));
        WindZone& b = NewZone(c.modeB, Vector3f(-3, 0.5f, 0));
        SpeedTreeWind asset = MakeCurvedWind();
        SpeedTreeLocalWind*& slot = NewSlot();
        EXPECT_EQ(nullptr, m_Manager.GetWind(kTreeBox, slot, asset));
        EXPECT_EQ(nullptr, slot);
        EXPECT_TRUE(m_Manager.GetLocalWinds().empty());
        // The zones belong to the process-wide list, so they are switched off before the next case
        // adds its own pair.
        a.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
        b.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    }
}

TEST_F(WindManagerTest, PreparedSheetsHoldTheirSetInOrder)
{
    const struct
    {
        bool globalOnly;
        std::vector<const char*> names;
        // One float for _WindEnabled and four for each vector: the full set has 15 vectors, (1 +
        // 15 * 4) * 4 = 244 bytes, and the global-only set has 3, (1 + 3 * 4) * 4 = 52 bytes.
        size_t bytes;
    } cases[] = {
        {false,
         {"_WindEnabled", "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranch", "_ST_WindBranchTwitch",
          "_ST_WindBranchWhip", "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
          "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple",
          "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple"},
         244},
        {true, {"_WindEnabled", "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranchAdherences"}, 52},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.globalOnly);
        ShaderPropertySheet sheet;
        // A property from earlier use must be gone after preparing; otherwise the count, the order
        // and the hash would all differ.
        sheet.SetFloat(Lumora::FastPropertyName("_Unrelated").index, 3.0f);
        SpeedTreeWindManager::PrepareWindProperties(sheet, c.globalOnly);
        ASSERT_EQ(c.names.size(), (size_t)sheet.GetPropertyCount());
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(Lumora::FastPropertyName(c.names[i]).index, sheet.GetNames()[i]) << c.names[i];
        ASSERT_EQ(c.bytes, sheet.GetValues().size());
        for (size_t i = 0; i < c.bytes / 4; ++i)
            EXPECT_EQ(0.0f, Values(sheet)[i]);
        // Index 0 is the hash of the zeroed full set and index 1 that of the global-only set.
        // Fills compare against these to recognise an empty sheet.
        EXPECT_EQ(SpeedTreeWindManager::s_EmptyWindPropertyHash[c.globalOnly ? 1 : 0], sheet.ComputeHash());
    }
}

TEST_F(WindManagerTest, FillsWriteTheTableAndTheTreesTimes)
{
    SpeedTreeWind wind = MakeCurvedWind();
    wind.SetInitialDirectionAndStrength(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    wind.Advance(true, 0.0);
    wind.Advance(true, 0.5);
    SpeedTreeWindTimes times;
    // Values from 1000 to 1009 stand out from the table's own, and each shows which time was
    // written.
    for (int k = 0; k < 10; ++k)
        times.m_Times[k] = 1000.0f + (float)k;

    ShaderPropertySheet full;
    SpeedTreeWindManager::PrepareWindProperties(full, false);
    SpeedTreeWindManager::FillWindProperties(full, false, &wind, times);
    const float* v = Values(full);
    EXPECT_EQ(1.0f, v[0]);
    // Entry k gives the vector and component that hold the tree's time k instead of the table's
    // value. Time 3, for example, belongs in vector 8, component x, which is _ST_WindLeaf1Ripple.
    const int timeSlots[10][2] = {{1, 0}, {2, 0}, {2, 2}, {8, 0}, {9, 0}, {10, 2}, {11, 0}, {12, 0}, {13, 2}, {14, 0}};
    for (int n = 0; n < 15; ++n)
        for (int c = 0; c < 4; ++c)
        {
            float expected = TableValue(wind, n, c);
            for (int k = 0; k < 10; ++k)
                if (timeSlots[k][0] == n && timeSlots[k][1] == c)
                    expected = times.m_Times[k];
            // Slot 0 is _WindEnabled, so vector n starts at 1 + 4 * n. Vector 8, component 0 is
            // v[33] and must hold 1003.
            EXPECT_EQ(expected, v[1 + 4 * n + c]) << "vector " << n << " component " << c;
        }
    const uint32_t filledHash = full.GetHash();
    // The copy's hash is computed afresh from the contents, so equality shows that the fill left
    // the sheet's stored hash up to date.
    EXPECT_EQ(filledHash, ShaderPropertySheet(kMemDefault, full).ComputeHash()) << "rehashed";

    // The global-only set, filled directly or taken from the full set.
    ShaderPropertySheet direct, copied;
    SpeedTreeWindManager::PrepareWindProperties(direct, true);
    SpeedTreeWindManager::FillWindProperties(direct, true, &wind, times);
    SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(copied, full);
    // The sheet taken from the full set is hashed here explicitly, so that the two hashes can be
    // compared below.
    copied.ComputeHash();
    for (const ShaderPropertySheet* sheet : {&direct, &copied})
    {
        const float* g = Values(*sheet);
        ASSERT_EQ(52u, sheet->GetValues().size());
        EXPECT_EQ(1.0f, g[0]);
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(TableValue(wind, 0, c), g[1 + c]);
            // In the full set this component holds the tree's time 0, here 1000. The global-only
            // set must not carry it, whichever way it was made.
            EXPECT_EQ(c == 0 ? 0.0f : TableValue(wind, 1, c), g[5 + c]) << "_ST_WindGlobal x is 0";
            // Vector 6 of the table is _ST_WindBranchAdherences, which moves up to third place in
            // the smaller set.
            EXPECT_EQ(TableValue(wind, 6, c), g[9 + c]);
        }
    }
    EXPECT_EQ(direct.GetHash(), copied.GetHash());

    // Without a wind the set goes back to zero; an empty sheet is not touched again.
    SpeedTreeWindManager::FillWindProperties(full, false, nullptr, times);
    EXPECT_EQ(SpeedTreeWindManager::s_EmptyWindPropertyHash[0], full.GetHash());
    for (int i = 0; i < 61; ++i)
        EXPECT_EQ(0.0f, Values(full)[i]);
    // Writing through the raw values leaves the stored hash alone. It still equals the empty hash,
    // so the next fill without a wind returns early and the 42 survives as proof.
    reinterpret_cast<float*>(full.GetValues().data())[3] = 42.0f; // not rehashed: still looks empty
    SpeedTreeWindManager::FillWindProperties(full, false, nullptr, times);
    EXPECT_EQ(42.0f, Values(full)[3]) << "an already empty sheet costs one hash comparison and no write";
}

TEST_F(WindManagerTest, TheFrameHookStepsTheOneManagerAtTheGameTime)
{
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.WindUpdate);
    EXPECT_EQ(&SpeedTreeWindManager::GetInstance(), SpeedTreeWindManager::GetInstancePtr());
    // The context is shared by the process, so the previous time manager is kept and put back at
    // the end of the test.
    Object* previous = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    TimeManager* time = NewObject<TimeManager>(TimeManager::GetClassIDStatic());
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->SetTime(12.25);
    gPlayerLoopCallbacks.WindUpdate();
    // 12.25 is exact in both double and float, so the comparison needs no tolerance.
    EXPECT_EQ(12.25f, SpeedTreeWindManager::GetInstance().GetTime());

    // The zones' summed force pulses at the time since the level loaded.
    WindZone& zone = NewZone(0, Vector3f(0, 0, 0));
    zone.SetWindPulseFrequency(0.2f);
    const float sinceLoad = (float)time->GetTimeSinceLevelLoad();
    EXPECT_EQ(zone.ComputeWindForce(kTreeBox, sinceLoad).w, WindManager::GetInstance().ComputeWindForce(kTreeBox).w);
    // The force at time 0 must differ; otherwise the equality above would hold even if the manager
    // ignored the time since the level loaded.
    EXPECT_NE(zone.ComputeWindForce(kTreeBox, 0.0f).w, WindManager::GetInstance().ComputeWindForce(kTreeBox).w);
    SetManagerPtrInContext(ManagerContext::kTimeManager, previous);
}
