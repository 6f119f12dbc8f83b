#pragma once

// The ready-made shapes as GameObject.CreatePrimitive reaches them: they are
// built from the built-in meshes, above the core calls, so the rendering calls
// install the maker before the runtime starts (InstallScriptRenderingHooks).
// Until then CreatePrimitive makes nothing and returns null.

namespace Orvel
{
class GameObject;
}

/// Makes a ready-made shape of that type (Runtime/Meshes/Primitives.h); null for an unknown type.
typedef Orvel::GameObject* (*ScriptCreatePrimitiveFunc)(int type);

/// Installs the maker (null: none again).
void SetScriptCreatePrimitiveHook(ScriptCreatePrimitiveFunc function);
