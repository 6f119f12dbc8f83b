#include "Runtime/Shaders/Material.h"

namespace
{
int s_ResetAllCachedPassesCount = 0;
}

namespace Orvel
{
void Material::ResetAllMaterialsCachedPasses()
{
    ++s_ResetAllCachedPassesCount;
}

int Material::GetResetAllMaterialsCachedPassesCount()
{
    return s_ResetAllCachedPassesCount;
}
}
