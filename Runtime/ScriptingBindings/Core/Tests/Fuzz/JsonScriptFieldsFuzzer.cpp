// Fuzz entry of the JSON reader of script fields, as JsonUtility runs it: the
// input is taken as JSON text and read into instances of two fixture classes
// that hold one field of every kind (arrays, lists, strings, references,
// enums, wrapped native values, nested objects and collections of them),
// then the instances are written as JSON again.
// Properties: no crash or hang; text that is not a JSON object is refused
// with a message and reads nothing; a written text read into a fresh instance
// writes the same text again.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Runtime/Core/Misc/Sanitizers.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/Serialization/JSONUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Serialize/Json/JSONRead.h"

namespace
{
MonoClass* FixtureClass(int which)
{
    static MonoClass* classes[2] = {nullptr, nullptr};
    if (classes[which] != nullptr)
        return classes[which];
    if (!StartManagedTestRuntime())
    {
        fprintf(stderr, "the scripting runtime did not start\n");
        abort();
    }
    classes[0] = TestClass("SerializationCases", "AllKinds");
    classes[1] = TestClass("JsonCases", "Values");
    if (classes[0] == nullptr || classes[1] == nullptr)
        abort();
    return classes[which];
}

MonoObject* NewInstance(int which)
{
    MonoObject* object = scripting_object_new(FixtureClass(which));
    Scripting::RuntimeObjectInitLogException(object);
    return object;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "JSON script field property broken: %s\n", what);
    abort();
}

OrvelStr Write(MonoObject* object)
{
    OrvelStr text;
    JSONUtility::SerializeObject(object, text, false);
    return text;
}
}

#ifdef ORVEL_UBSAN_SUPPRESSIONS
// The JSON library's own report (see the suppression file) is not a finding;
// any other undefined behaviour stops the program.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ORVEL_UBSAN_SUPPRESSIONS;
}
#endif

#if ORVEL_ADDRESS_SANITIZER
// The scripting runtime's own blocks (its garbage-collected heap and metadata,
// released only when the process ends) are not the engine's leaks; the test
// programs' leak check passes over them the same way.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int which = 0; which < 2; ++which)
    {
        // Parsed in place: a writable, terminated copy.
        OrvelStr text(reinterpret_cast<const char*>(data), size);
        OrvelStr error;
        MonoObject* object = NewInstance(which);
        const bool read = JSONUtility::DeserializeObjectOverwriting(text, object, error);
        Check(read == error.empty(), "a refused text has a message, an accepted one none");
        const OrvelStr written = Write(object);
        OrvelStr copy = written;
        MonoObject* again = NewInstance(which);
        OrvelStr secondError;
        Check(JSONUtility::DeserializeObjectOverwriting(copy, again, secondError), "a written text reads back");
        Check(Write(again) == written, "a written text reads back to the same text");
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    auto save = [folder](const std::string& name, const OrvelStr& text, size_t keep) {
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.write(text.data(), (std::streamsize)(keep < text.size() ? keep : text.size()));
    };
    for (int which = 0; which < 2; ++which)
    {
        MonoObject* filled = NewInstance(which);
        if (which == 0)
        {
            MonoObject* exception = nullptr;
            InvokeInstance(filled, "Fill", {}, &exception);
        }
        OrvelStr pretty;
        JSONUtility::SerializeObject(filled, pretty, true);
        const OrvelStr compact = Write(filled);
        const std::string prefix = which == 0 ? "allkinds" : "values";
        save(prefix + "-compact", compact, compact.size());
        save(prefix + "-pretty", pretty, pretty.size());
        save(prefix + "-truncated", compact, compact.size() / 2);
        // Members of the wrong kinds: numbers for arrays, arrays for numbers.
        OrvelStr swapped = compact;
        for (char& c : swapped)
            c = c == '[' ? '{' : c == ']' ? '}' : c;
        save(prefix + "-mismatched", swapped, swapped.size());
    }
    OrvelStr odd = "{\"numbers\":null,\"flags\":\"yes\",\"part\":[1,2],\"parts\":{\"value\":1},\"big\":\"7fffffffffffffff\","
                   "\"text\":12,\"single\":1e300,\"letter\":-1}";
    save("odd-values", odd, odd.size());
}
