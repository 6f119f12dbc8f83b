#pragma once

// The project's table of always-available shaders by the name in their text
// (the script mapper, a global manager), and the fixed table that translates
// old shader names into current ones.

#include <functional>
#include <map>
#include <string>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class Shader;
class ScriptMapper;

struct BackwardsCompatShaderName
{
    const char* oldName;
    const char* currentName;
};
enum { kBackwardsCompatShaderNameCount = 78 };
extern const BackwardsCompatShaderName kBackwardsCompatShaderNames[kBackwardsCompatShaderNameCount];

/// The current name of an old shader name, or null.
const char* FindBackwardsCompatShaderName(const char* oldName);

/// Shader references by name. The table of references with their names is
/// the stored part; the look-up by name is derived from it.
class NameToObjectMap
{
public:
    struct ByInstanceID
    {
        bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };
    typedef std::map<PPtr<Shader>, OrvelStr, ByInstanceID> ObjectToName;
    typedef std::multimap<OrvelStr, PPtr<Shader> > NameToObject;

    explicit NameToObjectMap(ScriptMapper* owner) : m_Owner(owner) {}

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    /// Registers the reference under name; a reference has one name at a time.
    void Add(const OrvelStr& name, PPtr<Shader> object);
    /// Forgets every entry of the instance ID; whether there was one.
    bool Remove(int instanceID);
    /// The live (or loadable) shader of that exact name: the later of equal
    /// names wins unless its hide flags hold every bit of 61.
    Shader* Find(const OrvelStr& name) const;
    /// Fills the look-up by name from the stored table, in instance-ID order.
    void Rebuild();

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    ScriptMapper* GetOwner() const { return m_Owner; }

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
    ScriptMapper* m_Owner;
};

class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    ScriptMapper(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ScriptMapper() override;

    /// Registers the shader under the name in its text.
    void AddShader(Shader& shader);
    void AddBuiltinShader(const std::string& name, PPtr<Shader> shader);
    /// The shader of that name, else of the current name of an old name; null when none.
    Shader* FindShader(const std::string& name);

    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }
    NameToObjectMap& GetShaders() { return m_Shaders; }

private:
    bool m_PreloadShaders;
    NameToObjectMap m_Shaders;
};

/// The script mapper of the manager context (it must exist) / or null.
ScriptMapper& GetScriptMapper();
ScriptMapper* GetScriptMapperPtr();
