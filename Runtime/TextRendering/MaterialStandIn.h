#pragma once

// Materials are not in the tree yet: the shader and the named textures that
// text rendering gives a material are kept here, by the material's instance
// ID, until the material class takes them over.

namespace MaterialStandIn
{
void SetShader(int materialID, int shaderID);
/// 0 when none was set.
int GetShader(int materialID);
void SetTexture(int materialID, const char* name, int textureID);
/// 0 when none was set.
int GetTexture(int materialID, const char* name);
}
