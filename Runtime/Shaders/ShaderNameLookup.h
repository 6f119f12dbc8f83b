#pragma once

// Finding shaders by the name declared in their text. The table of shaders by
// name follows the script mapper's rules (one name per shader, equal names in
// the order added, the later one winning unless hidden); the script mapper
// object itself (class 94, its serialized form) is not in this tree yet, so
// the table is a process-wide one.

#include <string>

class Shader;

struct BackwardsCompatShaderName
{
    const char* oldName;
    const char* currentName;
};
enum { kBackwardsCompatShaderNameCount = 78 };
extern const BackwardsCompatShaderName kBackwardsCompatShaderNames[kBackwardsCompatShaderNameCount];

/// The current name of an old shader name, or null.
const char* FindBackwardsCompatShaderName(const char* oldName);

/// Registers the shader under name; a shader has one name at a time.
void AddShaderByName(const std::string& name, Shader* shader);
/// Forgets every entry of the shader.
bool RemoveShaderByName(Shader* shader);
/// The shader registered under name (old names translated), or null.
Shader* FindShaderByName(const std::string& name);
