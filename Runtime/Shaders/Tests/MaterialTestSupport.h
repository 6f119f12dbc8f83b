#pragma once

// Helpers of the material tests: a device that records display lists which
// replay the calls made while recording, shader texts with properties, and a
// fixture that makes shaders and materials and destroys them afterwards.

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace MaterialTests
{
/// The test device with display-list recording: BeginRecording marks the call
/// log, EndRecording hands back a list that appends the calls made since
/// (prefixed "replay ") on each Call. The recorded calls took effect while
/// recording, which stands for the device playing the new list once.
class RecordingListDevice : public ShaderTests::ShaderTestDevice
{
public:
    bool canRecord = true;
    bool failEndRecording = false;
    int beginRecordings = 0;
    int setPassStats = 0;
    int replays = 0;
    int liveLists = 0;

    struct ReplayList : GfxDisplayList
    {
        RecordingListDevice* device;
        std::vector<std::string> commands;
        ReplayList(RecordingListDevice* owner, std::vector<std::string> recorded)
            : device(owner), commands(std::move(recorded))
        {
            ++device->liveLists;
        }
        void Call(const ShaderPropertySheet&) override
        {
            ++device->replays;
            for (const std::string& command : commands)
                device->calls.push_back("replay " + command);
        }

    protected:
        ~ReplayList() override { --device->liveLists; }
    };

    bool BeginRecording() override
    {
        ++beginRecordings;
        if (!canRecord)
            return false;
        m_Mark = calls.size();
        return true;
    }
    bool EndRecording(GfxDisplayList** outDisplayList, const ShaderPropertySheet&) override
    {
        *outDisplayList = nullptr;
        if (failEndRecording)
            return false;
        std::vector<std::string> recorded(calls.begin() + (long)m_Mark, calls.end());
        *outDisplayList = ORVEL_NEW(ReplayList, kMemGfxThread)(this, std::move(recorded));
        return true;
    }
    void AddSetPassStat() override
    {
        ++setPassStats;
        ShaderTestDevice::AddSetPassStat();
    }
    /// The number of times a pass was applied (each application sets programs).
    int Applications() const { return CountCalls("SetShadersThreadable"); }

private:
    size_t m_Mark = 0;
};

inline std::string Programs()
{
    return " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } ";
}

/// A shader with a colour, floats, a texture, a state property, a shadow
/// caster whose stencil reference reads _CasterRef, and the queue Transparent.
inline std::string LitShaderText(const std::string& name = "Test/Lit")
{
    return "Shader \"" + name +
           "\" {\n"
           "Properties { _Color (\"Color\", Color) = (1, 0.5, 0.25, 1) _Gloss (\"Gloss\", Float) = 0.5 "
           "_MainTex (\"Tex\", 2D) = \"white\" {} _ZW (\"ZWrite\", Float) = 1 _CasterRef (\"Ref\", Float) = 2 "
           "_OnlyVector (\"Vec\", Vector) = (1, 2, 3, 4) }\n"
           "SubShader { Tags { \"Queue\"=\"Transparent\" \"RenderType\"=\"Opaque\" }\n"
           "Pass { ZWrite [_ZW]" + Programs() + "}\n"
           "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Stencil { Ref [_CasterRef] }" + Programs() + "}\n"
           "Pass { Cull [_UndeclaredCull]" + Programs() + "}\n"
           "GrabPass { }\n"
           "}\n}\n";
}

inline std::string PlainShaderText(const std::string& name, const std::string& properties = "")
{
    return "Shader \"" + name + "\" {\nProperties { " + properties + " }\nSubShader { Pass {" + Programs() +
           "} }\n}\n";
}

inline int Prop(const char* name)
{
    return Lumora::GetFastPropertyIndexByName(name);
}

class MaterialTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().npotRenderTextureSupport = 2;
        factory.Install();
        Lumora::g_GlobalMaximumShaderLOD = 2147483647;
    }
    void TearDown() override
    {
        ObjectModelTest::TearDown();
        Orvel::Material::ResetAllMaterialsCachedPasses();
        for (ShaderTests::ShaderObject* shader : m_Shaders)
            delete shader;
        m_Shaders.clear();
        if (Shader::GetDefaultLumoraShader() != nullptr)
            Shader::DeleteDefaultLumoraShader();
        Shader::SetDefault(nullptr);
        Shader::GetShadersWithErrors().clear();
        Shader::GetShadersWithUnsupportedState().clear();
        Lumora::ClearGrabPassFrameState();
        GetGraphicsCaps() = m_SavedCaps;
    }

    /// A shader parsed from text, destroyed after the test.
    Shader* MakeShader(const std::string& text)
    {
        m_Shaders.push_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetScript(OrvelStr(text.c_str()));
        return shader;
    }
    /// Makes a plain shader the error shader.
    Shader* InstallErrorShader()
    {
        Shader* shader = MakeShader(PlainShaderText("Hidden/Error"));
        Shader::SetDefault(shader);
        return shader;
    }
    Orvel::Material* MakeMaterial(Shader* shader) { return Track(Orvel::Material::CreateMaterial(shader, 0)); }
    /// A material with no shader as loading constructs one.
    Orvel::Material* ProduceMaterial()
    {
        return static_cast<Orvel::Material*>(Produce(ClassTraits_Material::kClassID));
    }

    MaterialTests::RecordingListDevice device;
    ShaderTests::ProgramFactory factory;

private:
    GraphicsCaps m_SavedCaps;
    std::vector<ShaderTests::ShaderObject*> m_Shaders;
};
}
