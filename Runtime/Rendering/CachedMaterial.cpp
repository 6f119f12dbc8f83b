#include "Runtime/Rendering/CachedMaterial.h"

#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Shaders/Shader.h"

Orvel::Material* GetLiveCachedMaterial(PPtr<Orvel::Material>& cache)
{
    Orvel::Material* material = cache;
    // (GetShader would answer the default shader for a missing one.)
    if (material != nullptr && Shader::FindShader(material->GetShaderPPtr().GetInstanceID()) == nullptr)
    {
        // Its shader was destroyed (unloaded, or cleaned up with every object):
        // a pass drawing with it would draw nothing.
        DestroySingleObject(material);
        material = nullptr;
    }
    if (material == nullptr)
        cache = PPtr<Orvel::Material>();
    return material;
}
