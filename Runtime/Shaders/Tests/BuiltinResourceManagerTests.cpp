/*
 * Checks that the default shader loaded at shader start-up comes from the engine resource manager
 * and is destroyed with that manager's resources, while a missing clear shader is reported once.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/Tests/BuiltinResourceManagerTestSupport.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
TEST_F(BuiltinResourceManagerTest, ShaderStartUpLoadsTheErrorShaderThroughTheEngineManager)
{
    WriteResourceFile({{17, 48}});
    BuiltinResourceManager& engine = GetBuiltinResourceManager();
    engine.InitializeAllResources();
    // Cleared first so that the pointer checked below comes from this load.
    Shader::SetDefault(nullptr);
    Shader::LoadDefaultShaders();
    Shader* errorShader = Shader::GetDefault();
    ASSERT_NE(nullptr, errorShader);
    EXPECT_EQ(ResourceID(17), errorShader->GetInstanceID());
    {
        LogRecorder log;
        EXPECT_EQ(nullptr, Shader::GetScreenClearShader()) << "the fixture has no clear shader";
        EXPECT_EQ(1, CountMissing(log, "Internal-Clear.shader"));
    }
    engine.DestroyAllResources();
    EXPECT_EQ(nullptr, Object::IDToPointer(ResourceID(17)));
    // Its object is already destroyed here, so the default must not keep referring to it.
    Shader::SetDefault(nullptr);
}
}
