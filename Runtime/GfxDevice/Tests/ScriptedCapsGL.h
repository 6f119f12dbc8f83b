/*
 * Queries read the test's fields at the time of the call, so a test can change them between
 * queries. The entry table holds plain function pointers, so the static functions find those
 * fields through s_Current, which the constructor sets. Only one instance may be alive at a time:
 * a second would take over both the table and s_Current, and destroying either would clear them
 * for both.
 */
#pragma once

// A scripted driver behind the legacy GL capability queries: the strings,
// integer limits, query counter bits, stereo flag and pending errors come from
// the test; the debug-output calls are recorded. Installs itself while alive.

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengl/GraphicsCapsGL.h"

class ScriptedCapsGL
{
public:
    ScriptedCapsGL()
    {
        s_Current = this;
        entries.getString = &GetString;
        entries.getIntegerv = &GetIntegerv;
        entries.getBooleanv = &GetBooleanv;
        entries.getQueryiv = &GetQueryiv;
        entries.getError = &GetError;
        entries.enable = &Enable;
        entries.debugMessageControlARB = &DebugMessageControl;
        entries.debugMessageCallbackARB = &DebugMessageCallback;
        // Installs the address of a member, so the object must stay in place while it is alive.
        SetCapsEntriesGL(&entries);
    }
    ~ScriptedCapsGL()
    {
        // Uninstalled before s_Current is cleared, because the functions in the table dereference
        // it.
        SetCapsEntriesGL(nullptr);
        s_Current = nullptr;
    }

    std::string version = "2.1 Scripted";
    std::string renderer = "Scripted Renderer";
    std::string vendor = "Scripted Vendor";
    std::string extensions;
    std::map<unsigned, int> integers;
    std::vector<int> compressedFormats;
    int timerBits = 0;
    bool stereo = false;
    // Handed out oldest first, one per GetError call.
    std::deque<unsigned> errors;
    std::vector<std::string> calls;
    CapsEntriesGL::DebugCallbackGL callback = nullptr;
    // Entries the constructor does not set stay null.
    CapsEntriesGL entries = {};

private:
    static const unsigned char* GetString(unsigned name)
    {
        const std::string* text = nullptr;
        // The GL names for vendor, renderer, version and extensions, in that order. The returned
        // pointer holds only until the test changes that string.
        switch (name)
        {
            case 0x1F00: text = &s_Current->vendor; break;
            case 0x1F01: text = &s_Current->renderer; break;
            case 0x1F02: text = &s_Current->version; break;
            case 0x1F03: text = &s_Current->extensions; break;
            default: return nullptr;
        }
        return reinterpret_cast<const unsigned char*>(text->c_str());
    }
    static void GetIntegerv(unsigned name, int* values)
    {
        if (name == 0x86A2) // GL_NUM_COMPRESSED_TEXTURE_FORMATS
        {
            *values = (int)s_Current->compressedFormats.size();
            return;
        }
        if (name == 0x86A3) // GL_COMPRESSED_TEXTURE_FORMATS
        {
            // Writes every format with no bound, so the caller must size the array from the count
            // query above.
            for (size_t i = 0; i < s_Current->compressedFormats.size(); ++i)
                values[i] = s_Current->compressedFormats[i];
            return;
        }
        // A limit the test did not set reads as 0.
        const auto found = s_Current->integers.find(name);
        *values = found != s_Current->integers.end() ? found->second : 0;
    }
    // Ignores the name, so every boolean query gets the stereo flag.
    static void GetBooleanv(unsigned, unsigned char* values) { *values = s_Current->stereo ? 1 : 0; }
    static void GetQueryiv(unsigned, unsigned, int* values) { *values = s_Current->timerBits; }
    static unsigned GetError()
    {
        if (s_Current->errors.empty())
            return 0;
        const unsigned error = s_Current->errors.front();
        s_Current->errors.pop_front();
        return error;
    }
    // Numbers are logged in decimal: enabling 0x8242 is recorded as "glEnable(33346)".
    static void Enable(unsigned capability) { s_Current->calls.push_back("glEnable(" + std::to_string(capability) + ")"); }
    static void DebugMessageControl(unsigned source, unsigned type, unsigned severity, int, const unsigned*, unsigned char enabled)
    {
        s_Current->calls.push_back("glDebugMessageControlARB(" + std::to_string(source) + "," + std::to_string(type) + "," +
                                   std::to_string(severity) + "," + std::to_string(enabled) + ")");
    }
    static void DebugMessageCallback(CapsEntriesGL::DebugCallbackGL function, const void*)
    {
        // Kept so that a test can call the installed callback itself.
        s_Current->callback = function;
        s_Current->calls.push_back("glDebugMessageCallbackARB");
    }

    // Inline, so the files that include this header share one definition.
    static inline ScriptedCapsGL* s_Current = nullptr;
};
