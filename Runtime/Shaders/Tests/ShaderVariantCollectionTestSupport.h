#pragma once

// The fixture of the shader variant collection tests: a recording device whose
// state can be declared valid, a shader with passes of three light modes and a
// collection made for each test. The graphics settings' warm-up tests use it too.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace ShaderTests
{
const char* const kPrograms = " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } ";

/// Sub-shader 0 (LOD 500) has a ForwardAdd pass; sub-shader 1 (LOD 100) a ForwardBase and an Always pass.
const char* const kShaderText =
    "Shader \"Test/Variants\" {\n"
    "SubShader { LOD 500 Pass { Tags { \"LightMode\"=\"ForwardAdd\" }%P } }\n"
    "SubShader { LOD 100 Pass { Tags { \"LightMode\"=\"ForwardBase\" }%P } Pass {%P } }\n"
    "}\n";

inline std::string VariantShaderText()
{
    std::string text = kShaderText;
    for (size_t at = text.find("%P"); at != std::string::npos; at = text.find("%P"))
        text.replace(at, 2, kPrograms);
    return text;
}

inline ShaderKeywordSet Keywords(const char* names)
{
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(OrvelStr(names), set);
    return set;
}

/// A recording device whose state can be declared valid.
class WarmupTestDevice : public ShaderTestDevice
{
public:
    bool valid = true;
    bool IsValidState() override { return valid; }
};

class ShaderVariantCollectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        EnsureShaderSystem();
        factory.Install();
        m_SavedLOD = Lumora::g_GlobalMaximumShaderLOD;
        Lumora::g_GlobalMaximumShaderLOD = 2147483647;
        m_Collection = CreateShaderVariantCollection();
    }
    void TearDown() override
    {
        DestroySingleObject(m_Collection);
        Lumora::g_GlobalMaximumShaderLOD = m_SavedLOD;
        if (Shader::GetDefaultLumoraShader() != nullptr)
            Shader::DeleteDefaultLumoraShader();
    }

    Shader* MakeShader()
    {
        m_Shaders.emplace_back(new ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetScript(OrvelStr(VariantShaderText().c_str()));
        return shader;
    }

    /// Passes applied since the last call (each applied pass sets a blend state).
    int AppliedPasses()
    {
        int count = 0;
        for (const std::string& call : device.calls)
            count += call == "SetBlendState" ? 1 : 0;
        device.calls.clear();
        return count;
    }

    WarmupTestDevice device;
    ProgramFactory factory;
    ShaderVariantCollection* m_Collection = nullptr;
    std::vector<std::unique_ptr<ShaderObject> > m_Shaders;

private:
    int m_SavedLOD = 0;
};
}
