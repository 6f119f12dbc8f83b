#pragma once

// Shaders parsed from text and materials on them that one test owns; the
// materials are destroyed before the shaders.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

class OwnedShaders
{
public:
    ~OwnedShaders() { Clear(); }

    /// A shader parsed from text (the parse is expected to succeed).
    Shader* MakeShader(const std::string& text)
    {
        m_Shaders.emplace_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetScript(OrvelStr(text.c_str()));
        EXPECT_NE(nullptr, shader->GetParsedShader());
        return shader;
    }
    Orvel::Material* MakeMaterial(Shader* shader)
    {
        m_Materials.push_back(Orvel::Material::CreateMaterial(shader, 0));
        return m_Materials.back();
    }
    void Clear()
    {
        for (Orvel::Material* material : m_Materials)
            DestroySingleObject(material);
        m_Materials.clear();
        m_Shaders.clear();
    }

private:
    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
};
