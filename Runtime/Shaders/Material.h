#pragma once

// Materials. Only the pass-cache reset that shaders call exists so far: it
// counts its calls until materials cache passes.

namespace Orvel
{
class Material
{
public:
    /// Empties the pass cache of every material (none cache passes yet).
    static void ResetAllMaterialsCachedPasses();
    /// The number of calls so far.
    static int GetResetAllMaterialsCachedPassesCount();
};
}
