/*
 * Feeds short texts to the shader language lexer and compares token kinds, values, line numbers
 * and reported errors. The lexer works with start conditions: a word such as SetTexture, Fog or
 * ZTest changes how the words after it are read, so many cases put such a word first and look at
 * the last token. The local Lex throws the error list away, while the tests for directives and
 * broken input call the support function directly and keep it. The last test runs the keyword list
 * itself through each start condition that a row names.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "Runtime/Shaders/Lumora/LumoraKeywords.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

using ShaderTests::LexedToken;

namespace
{
// The error list is local and gone on return, so tests that use this see an unexpected lexer error
// only through its effect on the tokens.
std::vector<LexedToken> Lex(const std::string& text)
{
    ShaderErrors errors;
    return ShaderTests::Lex(text, errors);
}

// Where a token carries no number or text, the row expects 0 and an empty string, so a value left
// over from an earlier token would fail.
struct LastTokenCase
{
    // The same word can change kind: Color is a colour token at the start and after "Fog {", a
    // vertex component after Bind, and an identifier after SetTexture.
    const char* text;
    int kind;
    // For ColorMask this is a bit set with R 8, G 4, B 2 and A 1: GBA is 4 + 2 + 1 = 7. The 0 in
    // R0G adds nothing, which leaves 8 + 4 = 12.
    int intValue;
    // Strings and bracket names come without their quotes and brackets, and a backslash in a
    // string stays an ordinary character.
    const char* tokenText;
};

// The last token of each text, after the words that set the start condition.
const LastTokenCase kLastTokenCases[] = {
    {"ColorMask GBA", TK_COLOR_MASK, 7, ""},
    {"ColorMask rg", TK_COLOR_MASK, 12, ""},
    {"ColorMask RGB", TK_COLOR_MASK, 14, ""},
    {"ColorMask 0", TK_COLOR_MASK, 0, ""},
    {"ColorMask R0G", TK_COLOR_MASK, 12, ""},
    {"ColorMask Always", TK_IDENTIFIER, 0, "Always"},
    {"ZTest Always", TK_COMPARE_FUNC, 8, ""},
    {"ZTest lequal", TK_COMPARE_FUNC, 4, ""},
    {"Bind Color", TK_VERTEX_COMPONENT, 1, ""},
    {"Bind texcoord7", TK_VERTEX_COMPONENT, 11, ""},
    {"Bind ATTR15", TK_VERTEX_COMPONENT, 27, ""},
    {"Color", TK_COLOR, 0, ""},
    {"Fog { Color", TK_COLOR, 0, ""},
    {"Fog { Global", TK_FOG_MODE, -1, ""},
    {"Stencil { Pass", TK_ST_PASS, 0, ""},
    {"Stencil { Zero", TK_STENCIL_OP, 1, ""},
    {"Zero", TK_BLEND_FACTOR, 0, ""},
    {"ConstantColor", TK_BLEND_FACTOR, 1, ""},
    {"HSLLuminosity", TK_BLEND_OP, 35, ""},
    {"SetTexture Previous Alpha", TK_COMBINER_SOURCE, 4, ""},
    {"SetTexture one", TK_ONE, 0, ""},
    {"SetTexture TexGen SphereMap", TK_TEXGEN_MODE, 0, ""},
    {"SetTexture TexGen SphereMap Cube", TK_TEXTURE_DIMENSION, 4, ""},
    {"SetTexture Color", TK_IDENTIFIER, 0, "Color"},
    {"SetTexture Range", TK_IDENTIFIER, 0, "Range"},
    {"SetTexture [_MainTex] } Range", TK_RANGE, 0, ""},
    {"2D", TK_TEXTURE_DIMENSION, 2, ""},
    {"3d", TK_TEXTURE_DIMENSION, 3, ""},
    {"SHADER", TK_SHADER, 0, ""},
    {"shader", TK_SHADER, 0, ""},
    {"Shaders", TK_IDENTIFIER, 0, "Shaders"},
    {"#lines", TK_IDENTIFIER, 0, "#lines"},
    {"_Min", TK_IDENTIFIER, 0, "_Min"},
    {"Int", TK_FLOAT, 0, ""},
    {"[ _Bad]", ']', 0, ""},
    {"[_Name (x, y.z)]", TK_BRACKET_NAME, 0, "_Name (x, y.z)"},
    {"\"a \\ b\"", TK_STRING, 0, "a \\ b"},
    {"ColorMaterial skipped \n words Emission", TK_COLOR_MATERIAL_MODE, 1, ""},
    {"ColorMaterial x AmbientAndDiffuse", TK_COLOR_MATERIAL_MODE, 2, ""},
};

TEST(LumoraLexer, LastTokenOfEachStartCondition)
{
    for (const LastTokenCase& test : kLastTokenCases)
    {
        SCOPED_TRACE(test.text);
        const std::vector<LexedToken> tokens = Lex(test.text);
        // An assert, because back() below needs at least one token.
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(test.kind, tokens.back().kind);
        EXPECT_EQ(test.intValue, tokens.back().intValue);
        EXPECT_EQ(test.tokenText, tokens.back().text);
    }
}

TEST(LumoraLexer, PreviousAlphaNeedsExactlyOneSpace)
{
    // With one space the two words form a single source token of value 4, so SetTexture and that
    // token are all there is.
    std::vector<LexedToken> tokens = Lex("SetTexture previous alpha");
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ(TK_COMBINER_SOURCE, tokens[1].kind);
    EXPECT_EQ(4, tokens[1].intValue);

    // With two spaces the source ends at "previous" with value 0, and "alpha" is left over as an
    // identifier.
    tokens = Lex("SetTexture previous  alpha");
    ASSERT_EQ(3u, tokens.size());
    EXPECT_EQ(TK_COMBINER_SOURCE, tokens[1].kind);
    EXPECT_EQ(0, tokens[1].intValue);
    EXPECT_EQ(TK_IDENTIFIER, tokens[2].kind);
    EXPECT_EQ("alpha", tokens[2].text);
}

TEST(LumoraLexer, NumbersAndDimensions)
{
    const std::vector<LexedToken> tokens = Lex("2.5 -3 .25 -.5 7. 2D 1e5 +4");
    // Eight words give ten tokens, because 1e5 and +4 split in two.
    ASSERT_EQ(10u, tokens.size());
    // A minus sign belongs to the number, and the digits may be missing on either side of the
    // point.
    const float numbers[] = {2.5f, -3.0f, 0.25f, -0.5f, 7.0f};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(TK_NUMBER, tokens[i].kind);
        EXPECT_FLOAT_EQ(numbers[i], tokens[i].number);
    }
    EXPECT_EQ(TK_TEXTURE_DIMENSION, tokens[5].kind);
    // No exponent and no plus sign: "1e5" is a number and an identifier, "+4" a character and a number.
    EXPECT_EQ(TK_NUMBER, tokens[6].kind);
    EXPECT_EQ(TK_IDENTIFIER, tokens[7].kind);
    EXPECT_EQ('+', tokens[8].kind);
    EXPECT_EQ(TK_NUMBER, tokens[9].kind);
}

struct LineCase
{
    const char* text;
    int line; // the line of the final identifier x
};

// Digits parted by spaces or tabs are joined, so "3 5" means 35, and a number too large for an int
// ends at 2147483647. Between tokens, \n\r and \r\n count as one break, as does a single \r or \n.
// A lone \r inside a string adds nothing, and neither do the breaks skipped after ColorMaterial.
const LineCase kLineCases[] = {
    {"#line 7\nx", 7},
    {"#line 7\r\nx", 8},
    {"#line 3 5\nx", 35},
    {"#line\t1 2\t\nx", 12},
    {"#line 4x y\nx", 5},
    {"#line\r\nx", 1},
    {"#line\nx", 0},
    {"\n\rx", 2},
    {"\r\n\r\nx", 3},
    {"\n\nx", 3},
    {"\r\rx", 3},
    {"\"a\nb\nc\n\" x", 4},
    {"\"a\rb\" x", 1},
    {"/*\n\n\n*/x", 4},
    {"/*\r\n\r\n*/x", 3},
    {"// comment\nx", 2},
    {"ColorMaterial \n\n\n Emission x", 1},
    {"#line 99999999999999999999\nx", 2147483647},
};

TEST(LumoraLexer, LineCounting)
{
    for (const LineCase& test : kLineCases)
    {
        SCOPED_TRACE(test.text);
        const std::vector<LexedToken> tokens = Lex(test.text);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(TK_IDENTIFIER, tokens.back().kind);
        EXPECT_EQ("x", tokens.back().text);
        EXPECT_EQ(test.line, tokens.back().line);
    }
}

TEST(LumoraLexer, BlockCommentsNest)
{
    // The first closing mark ends only the inner comment, so c is still skipped and d is the one
    // token left.
    std::vector<LexedToken> tokens = Lex("/* a /* b */ c */ d");
    ASSERT_EQ(1u, tokens.size());
    EXPECT_EQ("d", tokens[0].text);

    // The star after the closing mark and what follows are scanned as tokens.
    tokens = Lex("/* a */* b */");
    ASSERT_EQ(4u, tokens.size());
    EXPECT_EQ('*', tokens[0].kind);
    EXPECT_EQ("b", tokens[1].text);
    EXPECT_EQ('*', tokens[2].kind);
    EXPECT_EQ('/', tokens[3].kind);

    // The "*" of an opening "/*" does not close it.
    tokens = Lex("/*/ x */ y");
    ASSERT_EQ(1u, tokens.size());
    EXPECT_EQ("y", tokens[0].text);
}

TEST(LumoraLexer, WarningAndErrorDirectives)
{
    ShaderErrors errors;
    const std::vector<LexedToken> tokens = ShaderTests::Lex("\n\n\n\n\n\n#warning   careful\nx #ERROR bad thing\r\n", errors);
    ASSERT_EQ(1u, tokens.size());
    EXPECT_EQ(8, tokens[0].line);
    ASSERT_EQ(2u, errors.GetErrors().size());
    const ShaderErrors::ShaderError& error = *errors.GetErrors().begin();
    EXPECT_STREQ("bad thing", error.message.c_str());
    EXPECT_EQ(8, error.line);
    EXPECT_FALSE(error.warning);
    const ShaderErrors::ShaderError& warning = *errors.GetErrors().rbegin();
    EXPECT_STREQ("careful", warning.message.c_str());
    EXPECT_EQ(7, warning.line);
    EXPECT_TRUE(warning.warning);
}

struct LexerErrorCase
{
    // A std::string, so that a row can hold a zero byte; such rows give the length, 16, since a
    // plain literal would end at that byte.
    std::string text;
    const char* message;
};

TEST(LumoraLexer, ErrorsEndTheInput)
{
    // A zero byte ends the input like the real end, so a closing mark or line break behind it does
    // not help. A directive with nothing but spaces before its line break also counts as not
    // terminated.
    const LexerErrorCase cases[] = {
        {"a /* never closed", "Parse error: Block comment not closed (EOF in comment)"},
        {std::string("a /* zero \0 */ b", 16), "Parse error: Block comment not closed (EOF in comment)"},
        {"a #warning\nb", "Parse error: #warning not terminated"},
        {"a #warning   \r\nb", "Parse error: #warning not terminated"},
        {"a #warning no line end", "Parse error: #warning not terminated"},
        {std::string("a #error text\0\nb", 16), "Parse error: #error not terminated"},
        {"a #error", "Parse error: #error not terminated"},
    };
    for (const LexerErrorCase& test : cases)
    {
        SCOPED_TRACE(test.text);
        ShaderErrors errors;
        const std::vector<LexedToken> tokens = ShaderTests::Lex(test.text, errors);
        ASSERT_EQ(1u, tokens.size()); // "a"; nothing after the error
        ASSERT_EQ(1u, errors.GetErrors().size());
        EXPECT_STREQ(test.message, errors.GetErrors().begin()->message.c_str());
        // Even an unfinished #warning is reported as an error.
        EXPECT_FALSE(errors.GetErrors().begin()->warning);
    }
}

TEST(LumoraLexer, UnmatchedQuotesAndBracketsAreCharacters)
{
    const std::vector<LexedToken> tokens = Lex("\"open [x");
    // Each unpaired mark is a token of its own, and the word after it is scanned as usual.
    ASSERT_EQ(4u, tokens.size());
    EXPECT_EQ('"', tokens[0].kind);
    EXPECT_EQ(TK_IDENTIFIER, tokens[1].kind);
    EXPECT_EQ('[', tokens[2].kind);
    EXPECT_EQ(TK_IDENTIFIER, tokens[3].kind);
}

// Every row of the keyword table, in every start condition it names and in
// three letter cases, gives its token and value.
struct KeywordRow
{
    const char* text;
    int token;
    int value;
    // Bit set of the start conditions in which the word is a keyword.
    int states;
};

// The macro pastes TK_ onto the token name and drops the last column, so the rows are taken from
// the keyword list and need no second copy here.
const KeywordRow kKeywordRows[] = {
#define LUMORA_KEYWORD(text, token, value, states, next) {text, TK_##token, value, states},
#include "Runtime/Shaders/Lumora/LumoraKeywords.inc"
};

// Gives the words that bring a fresh lexer into one start condition; TexGen is reached through
// SetTexture and so needs two. A new bit below KW_COLOR_MASK needs a case here, because adding the
// null result to a std::string is undefined.
const char* StatePrefix(int state)
{
    switch (state)
    {
        case KW_INITIAL: return "";
        case KW_TEXTURE: return "SetTexture ";
        case KW_FOG: return "Fog ";
        case KW_STENCIL: return "Stencil ";
        case KW_TEXGEN: return "SetTexture TexGen ";
        case KW_BIND: return "Bind ";
        case KW_COMPARE: return "ZTest ";
        case KW_COLOR_MASK: return "ColorMask ";
        default: return nullptr;
    }
}

TEST(LumoraLexer, KeywordTableInEveryStateAndCase)
{
    for (const KeywordRow& row : kKeywordRows)
    {
        // Start conditions are single bits, so the shift visits them one by one, with
        // KW_COLOR_MASK as the last.
        for (int state = 1; state <= KW_COLOR_MASK; state <<= 1)
        {
            if ((row.states & state) == 0)
                continue;
            std::string upper = row.text;
            std::string lower = row.text;
            // toupper and tolower accept only values of an unsigned char or EOF, hence the cast of
            // a char that may be negative.
            for (char& c : upper)
                c = (char)toupper((unsigned char)c);
            for (char& c : lower)
                c = (char)tolower((unsigned char)c);
            for (const std::string& word : {std::string(row.text), upper, lower})
            {
                const std::string text = StatePrefix(state) + word;
                SCOPED_TRACE(text);
                const std::vector<LexedToken> tokens = Lex(text);
                ASSERT_FALSE(tokens.empty());
                EXPECT_EQ(row.token, tokens.back().kind);
                EXPECT_EQ(row.value, tokens.back().intValue);
            }
        }
    }
}
}
