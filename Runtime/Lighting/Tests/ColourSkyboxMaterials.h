#pragma once

// Skybox materials for GL tests whose passes each draw one constant colour:
// GLSL core programs packed as a shader's program blob, one pass a colour.

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

class ColourSkyboxMaterials
{
public:
    ~ColourSkyboxMaterials() { Release(); }

    /// A material whose passes draw the colours ("r, g, b, a") in order.
    Orvel::Material* Make(const std::vector<const char*>& colours)
    {
        std::vector<std::vector<uint8_t> > entries;
        std::string passes;
        for (size_t i = 0; i < colours.size(); ++i)
        {
            entries.push_back(ColourProgram(colours[i]));
            const std::string sub = " { SubProgram { GpuProgramIndex " + std::to_string(i) + " } } ";
            passes += "Pass { Cull Off ZWrite Off Program \"vp\"" + sub + "Program \"fp\"" + sub + "}\n";
        }
        const std::vector<uint8_t> blob = ShaderTests::MakeShaderBlob(entries);
        m_Shaders.emplace_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetIsPersistent(true);
        shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
        const std::string name = "Test/ColourSkybox" + std::to_string(m_Shaders.size());
        shader->SetScript(OrvelStr(("Shader \"" + name + "\" {\nSubShader {\n" + passes + "}\n}\n").c_str()));
        m_Materials.push_back(Orvel::Material::CreateMaterial(shader, 0));
        return m_Materials.back();
    }

    /// Destroys the materials and their shaders.
    void Release()
    {
        if (m_Shaders.empty())
            return;
        for (Orvel::Material* material : m_Materials)
            DestroySingleObject(material);
        m_Materials.clear();
        Orvel::Material::ResetAllMaterialsCachedPasses();
        m_Shaders.clear();
    }

private:
    /// A GLSL core program drawing its positions with the built-in MVP in one colour.
    static std::vector<uint8_t> ColourProgram(const char* rgba)
    {
        const std::string code = std::string("#version 410\n"
                                             "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
                                             "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                             "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(") +
                                 rgba + "); }\n#endif\n";
        ShaderTests::BlobWriter writer;
        writer.Header(6, {}).Code(code).U32(0).U32(0).U32(0).U32(0);
        return writer.bytes;
    }

    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
};
