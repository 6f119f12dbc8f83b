/*
 * Installs a time manager with chosen times, runs the global shader property update and reads the
 * delta and time vectors back from the test device.
 */
#include <gtest/gtest.h>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

class ShaderTimeTest : public ObjectModelTest
{
};

TEST_F(ShaderTimeTest, DeltaTimesComeFromTheTimeManagerClamped)
{
    ShaderTests::EnsureShaderSystem();
    ShaderTests::ShaderTestDevice device;
    TimeManager* time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
    ASSERT_NE(nullptr, time);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->m_ActiveTime.m_CurFrameTime = 3.0;
    time->m_ActiveTime.m_DeltaTime = 0.5f;
    time->m_ActiveTime.m_SmoothDeltaTime = 0.1f;
    // The 0.5 s frame is expected back as 0.2, with 1 / 0.2 = 5 beside it, while the smoothed 0.1
    // passes unchanged with 1 / 0.1 = 10.
    Lumora::UpdateGlobalShaderProperties(-1.0f);
    int slot = -1;
    ASSERT_TRUE(IsVectorBuiltinParam("orvel_DeltaTime", &slot));
    const Vector4f delta = device.GetBuiltinParamValues().GetVectorParam(slot);
    EXPECT_FLOAT_EQ(0.2f, delta.x);
    EXPECT_FLOAT_EQ(5.0f, delta.y);
    EXPECT_FLOAT_EQ(0.1f, delta.z);
    EXPECT_FLOAT_EQ(10.0f, delta.w);
    ASSERT_TRUE(IsVectorBuiltinParam("_Time", &slot));
    EXPECT_FLOAT_EQ(3.0f, device.GetBuiltinParamValues().GetVectorParam(slot).y) << "the time manager's time";
    // The manager context outlives this test, so the pointer is taken out again before other tests
    // run.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
}
