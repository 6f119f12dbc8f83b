/*
 * Keeps two tables that outlive every call, built on first use as function-local statics, so a
 * setter can run during another file's static initialisation. Nothing here removes an entry;
 * setting the same key again overwrites it.
 */
#include "Runtime/TextRendering/MaterialStandIn.h"

#include <map>
#include <string>
#include <utility>

namespace
{
std::map<int, int>& Shaders()
{
    static std::map<int, int> shaders;
    return shaders;
}

std::map<std::pair<int, std::string>, int>& Textures()
{
    static std::map<std::pair<int, std::string>, int> textures;
    return textures;
}
}

namespace MaterialStandIn
{
void SetShader(int materialID, int shaderID)
{
    Shaders()[materialID] = shaderID;
}

int GetShader(int materialID)
{
    // Looks up with find, because operator[] would add a zero entry.
    auto found = Shaders().find(materialID);
    return found != Shaders().end() ? found->second : 0;
}

void SetTexture(int materialID, const char* name, int textureID)
{
    Textures()[std::make_pair(materialID, std::string(name))] = textureID;
}

int GetTexture(int materialID, const char* name)
{
    auto found = Textures().find(std::make_pair(materialID, std::string(name)));
    return found != Textures().end() ? found->second : 0;
}
}
