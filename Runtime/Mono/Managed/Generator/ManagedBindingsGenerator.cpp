// Writes the engine assembly's extern declarations from the tables the native
// side registers its internal calls from, so the two cannot drift apart.
// Usage: ManagedBindingsGenerator <output.cs>

#include <cstdio>

namespace
{
// The two macros turn each entry of the included table into one property line. An entry
// ORVEL_TIME_GET(float, x, f) writes a property "float x" with an extern get; the getter and
// setter names are ignored, since only the native side needs them. The macros must be defined
// before the include.
void WriteTime(std::FILE* out)
{
    std::fputs("    public sealed partial class Time\n    {\n", out);
#define ORVEL_TIME_GET(type, name, getter)                                                        \
    std::fputs("        public static extern " #type " " #name                                    \
               " { [MethodImpl(MethodImplOptions.InternalCall)] get; }\n",                          \
               out);
#define ORVEL_TIME_GET_SET(type, name, getter, setter)                                            \
    std::fputs("        public static extern " #type " " #name                                    \
               " { [MethodImpl(MethodImplOptions.InternalCall)] get; "                              \
               "[MethodImpl(MethodImplOptions.InternalCall)] set; }\n",                             \
               out);
#include "Runtime/Mono/ScriptingBindings/TimeBindings.inc"
#undef ORVEL_TIME_GET_SET
#undef ORVEL_TIME_GET
    std::fputs("    }\n", out);
}
}

// Exit codes tell the build what happened: 2 for a wrong argument count, 1 when the output cannot
// be opened or written, 0 on success.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output.cs>\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr)
    {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs("// Generated at build time from the native internal-call tables.\n"
               "using System.Runtime.CompilerServices;\n\n"
               "namespace OrvelEngine\n{\n",
               out);
    WriteTime(out);
    std::fputs("}\n", out);
    // The single writes are not checked; the stream's error flag gathers their failures and must
    // be read before fclose.
    bool failed = std::ferror(out) != 0;
    // Closing flushes the buffer and can fail by itself, for example on a full disk. The |= does
    // not short-circuit, so the file is closed after an earlier error too.
    failed |= std::fclose(out) != 0;
    if (failed)
    {
        std::fprintf(stderr, "%s: write failed\n", argv[1]);
        return 1;
    }
    return 0;
}
