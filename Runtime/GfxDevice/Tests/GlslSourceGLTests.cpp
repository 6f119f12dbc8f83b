/*
 * Checks how one GLSL text becomes a vertex and a fragment source: three empty precision defines
 * and a stage define go in right after the first #version line, or at the start if there is none.
 * GLSL allows only comments and white space before #version, so the defines can't just be put in
 * front.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/opengl/GlslSourceGL.h"

namespace
{
TEST(GlslSourceGLTest, DefinesFollowTheVersionLine)
{
    const std::string defines = "#define highp\n#define mediump\n#define lowp\n";
    struct Case
    {
        const char* what;
        std::string source;
        // The source text on each side of the point where the defines go in; joined, they give the
        // source unchanged.
        std::string before, after;
    };
    const Case cases[] = {
        {"version first", "#version 120\nvoid main() {}\n", "#version 120\n", "void main() {}\n"},
        {"version after a comment", "// c\n#version 120\nuniform vec4 a;\n", "// c\n#version 120\n", "uniform vec4 a;\n"},
        {"no version", "void main() {}\n", "", "void main() {}\n"},
        {"version line without an end", "#version 120", "#version 120", ""},
        {"empty", "", "", ""},
        {"only the first version line counts", "#version 120\n#version 130\nx", "#version 120\n", "#version 130\nx"},
        {"a word beginning like it", "#versions\nx", "", "#versions\nx"},
    };
    for (const Case& c : cases)
    {
        const GlslStageSourcesGL texts = PrepareGlslStageSourcesGL(c.source.data(), c.source.size());
        EXPECT_EQ(c.before + defines + "#define VERTEX\n" + c.after, texts.vertex) << c.what;
        EXPECT_EQ(c.before + defines + "#define FRAGMENT\n" + c.after, texts.fragment) << c.what;
    }
}

TEST(GlslSourceGLTest, NullCodeAndEmbeddedZeroBytes)
{
    // Null counts as empty code even with a length of 5, so the defines begin at offset 0.
    const GlslStageSourcesGL none = PrepareGlslStageSourcesGL(nullptr, 5);
    EXPECT_EQ(0u, none.vertex.find("#define highp\n"));
    const char bytes[] = {'#', 'v', 'e', 'r', 's', 'i', 'o', 'n', ' ', '1', '\0', '2', '\n', 'x'};
    // The zero is at offset 10, inside a version line of 13 bytes. Code that measured the text as
    // a C string would stop there and lose the line end and the x.
    const GlslStageSourcesGL texts = PrepareGlslStageSourcesGL(bytes, sizeof(bytes));
    EXPECT_EQ(std::string(bytes, 13), texts.vertex.substr(0, 13)) << "the stored bytes are kept as they are";
    EXPECT_EQ('x', texts.fragment.back());
}
} // namespace
