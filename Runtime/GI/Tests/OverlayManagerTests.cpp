/*
 * Checks which renderer the GI overlay picks when it is stepped by instance, by system or by time,
 * and how large the overlay is drawn. MapInstances builds a scene mapping and gives it to the
 * manager together with a clock the tests control, so it has to run before any stepping. ShowIndex
 * then puts the manager at a known start, a test steps it, and ShownIndex turns the chosen
 * instance ID back into a position in the list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/OverlayManager.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
// The time the manager sees, in seconds. It is a global because the clock is passed as a plain
// function pointer, which can carry no state.
double gOverlayClock = 0.0;
double OverlayClock()
{
    return gOverlayClock;
}

Hash128 OverlaySystem(uint64_t word)
{
    Hash128 h;
    h.hashData.u64[0] = word;
    return h;
}

class GIOverlayTest : public ObjectModelTest
{
protected:
    // One mesh renderer per entry, each in the system named by the entry.
    void MapInstances(const std::vector<uint64_t>& systemOfInstance)
    {
        dynamic_array<EnlightenRendererInformation> renderers;
        dynamic_array<EnlightenSystemInformation> systems;
        m_Objects.clear();
        uint64_t last = 0;
        for (size_t i = 0; i < systemOfInstance.size(); ++i)
        {
            Object* renderer = Track(Object::Produce(23, 0, kMemBaseObject, kCreateObjectDefault));
            m_Objects.push_back(renderer);
            // A new system starts whenever the number changes, so { 1, 1, 1, 2, 3 } gives three
            // systems starting at 0, 3 and 4 with sizes 3, 1 and 1. The test for i == 0 is needed
            // because a first entry of 0 equals the starting value of last, and systems.back()
            // would then be called on an empty list.
            if (i == 0 || systemOfInstance[i] != last)
            {
                EnlightenSystemInformation system;
                system.rendererIndex = (unsigned)i;
                system.inputSystemHash = OverlaySystem(systemOfInstance[i]);
                systems.push_back(system);
                last = systemOfInstance[i];
            }
            ++systems.back().rendererSize;
            EnlightenRendererInformation record;
            record.renderer.SetInstanceID(renderer->GetInstanceID());
            record.systemId = (int)systems.size() - 1;
            renderers.push_back(record);
        }
        m_Mapping.SetData(renderers, systems, dynamic_array<EnlightenSystemAtlasInformation>(), dynamic_array<EnlightenTerrainChunksInformation>(),
                          dynamic_array<Hash128>());
        m_Overlay.SetSceneMappingForTests(&m_Mapping);
        m_Overlay.SetClockForTests(&OverlayClock);
    }
    // Gives -1 when the overlay's instance is not in the list, as after Clear.
    int ShownIndex() const
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (m_Objects[i]->GetInstanceID() == m_Overlay.GetInstanceID())
                return (int)i;
        return -1;
    }
    // Clear puts the manager back at index 0, so a skip of index lands exactly on index.
    void ShowIndex(int index)
    {
        m_Overlay.Clear();
        m_Overlay.DoCycleSkipInstances(index);
    }

    // Declared before the overlay, which is given its address, so it is destroyed after it.
    EnlightenSceneMapping m_Mapping;
    OverlayManager m_Overlay;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(GIOverlayTest, SkippingInstancesWrapsAround)
{
    MapInstances({ 1, 2, 3, 4 });
    const struct
    {
        // With 4 instances, 1 - 3 = -2 wraps to 2, 2 + 9 = 11 to 3 and 3 + 6 = 9 to 1. The
        // negative cases matter because % keeps the sign in C++: -2 % 4 is -2, not 2.
        int from, skip, shown;
    } cases[] = { { 1, -3, 2 }, { 2, 9, 3 }, { 3, 6, 1 }, { 0, 0, 0 }, { 0, -1, 3 } };
    for (const auto& c : cases)
    {
        ShowIndex(c.from);
        ASSERT_EQ(c.from, ShownIndex());
        m_Overlay.DoCycleSkipInstances(c.skip);
        EXPECT_EQ(c.shown, ShownIndex()) << c.from << " " << c.skip;
        EXPECT_EQ(c.shown, m_Overlay.GetInstanceIndex());
    }
}

TEST_F(GIOverlayTest, SkippingSystemsPassesTheSameSystemsInstances)
{
    MapInstances({ 1, 1, 1, 2, 3 });
    ShowIndex(0);
    m_Overlay.DoCycleSkipSystems(1);
    EXPECT_EQ(3, ShownIndex()) << "the other instances of system 1 are skipped";
    EXPECT_EQ(OverlaySystem(2).hashData.u64[0], m_Overlay.GetSystemHash().hashData.u64[0]);
    // Going backwards from index 3 stops at 2, the last instance of system 1, and not at its
    // first.
    m_Overlay.DoCycleSkipSystems(-1);
    EXPECT_EQ(2, ShownIndex()) << "back to the nearest of system 1";

    MapInstances({ 7, 7, 7 });
    ShowIndex(1);
    m_Overlay.DoCycleSkipSystems(1);
    EXPECT_EQ(1, ShownIndex()) << "one system: nothing changes";
}

TEST_F(GIOverlayTest, AnEmptyListChangesNothing)
{
    MapInstances({});
    m_Overlay.DoCycleSkipInstances(3);
    m_Overlay.DoCycleSkipSystems(2);
    // The mode must switch on even with nothing to show.
    m_Overlay.SetCycleMode(true);
    EXPECT_EQ(0, m_Overlay.GetInstanceID());
    EXPECT_EQ(0, m_Overlay.GetInstanceIndex());
    EXPECT_TRUE(m_Overlay.GetCycleMode());
}

TEST_F(GIOverlayTest, CycleModeAdvancesEveryTwoSecondsUnlessPaused)
{
    MapInstances({ 1, 2, 3 });
    gOverlayClock = 10.0;
    // Switching the mode on shows the first instance at once and starts the two seconds at 10.0.
    m_Overlay.SetCycleMode(true);
    EXPECT_EQ(0, ShownIndex());
    const struct
    {
        double now;
        bool paused;
        int shown;
    } frames[] = { { 11.0, false, 0 }, { 12.0, false, 0 }, { 12.1, false, 1 }, { 13.0, false, 1 }, { 14.2, false, 2 },
                   { 20.0, true, 2 },  { 30.0, true, 2 },  { 30.5, false, 0 }, { 31.0, false, 0 } };
    for (const auto& f : frames)
    {
        gOverlayClock = f.now;
        m_Overlay.SetPaused(f.paused);
        m_Overlay.StepCycle();
        EXPECT_EQ(f.shown, ShownIndex()) << f.now;
    }
    m_Overlay.SetCycleMode(false);
    EXPECT_EQ(0, m_Overlay.GetInstanceID()) << "leaving cycle mode clears";
    EXPECT_EQ(kDynamicLightmap, GetLightmapTypeFromGIType(3));
    EXPECT_EQ(kStaticLightmap, GetLightmapTypeFromGIType(5));
    EXPECT_TRUE(IsBakedUV(6));
    EXPECT_FALSE(IsBakedUV(7));
}

TEST(GIOverlaySize, ScaledToTheScreenOrAtItsOwnSize)
{
    const struct
    {
        int tw, th, sw, sh;
        float scale;
        int maxW, maxH, w, h;
        bool pixelPerfect;
    } cases[] = {
        { 128, 256, 810, 610, 1.0f, 800, 600, 300, 600, false },
        { 512, 64, 650, 490, 0.5f, 320, 240, 320, 40, false },
        { 256, 128, 1034, 778, 1.0f, 1024, 768, 1024, 512, false },
        { 100, 50, 640, 480, 0.0f, 0, 0, 100, 50, true },
    };
    for (const auto& c : cases)
    {
        const UVOverlaySize size = ComputeUVOverlaySize(c.tw, c.th, c.sw, c.sh, c.scale);
        EXPECT_EQ(c.pixelPerfect, size.pixelPerfect) << c.tw << "x" << c.th;
        EXPECT_EQ(c.w, size.width) << c.tw << "x" << c.th;
        EXPECT_EQ(c.h, size.height) << c.tw << "x" << c.th;
        // The limits play no part at the texture's own size, so they are not compared there.
        if (!c.pixelPerfect)
        {
            EXPECT_EQ(c.maxW, size.maxWidth) << c.tw << "x" << c.th;
            EXPECT_EQ(c.maxH, size.maxHeight) << c.tw << "x" << c.th;
        }
    }
}
