#pragma once

// Helpers of the shader tests: the shader system's process-wide set-up, a
// token dump of the Lumora lexer and a parse of a whole text.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/LumoraLexer.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/ParseShader.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/Shaders/Lumora/PreParseShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "LumoraParser.h"

class Shader;

namespace ShaderTests
{
/// Starts the property-name registry, the tag map and the keyword registry (once).
inline void EnsureShaderSystem()
{
    Lumora::CommonPropertyNames::StaticInitialize();
    shadertag::Initialize();
    keywords::Initialize();
}

struct LexedToken
{
    int kind;
    int intValue;
    float number;
    std::string text; // IDENTIFIER, STRING, BRACKET_NAME
    int line;         // the line count after the token was read
};

/// Every token of text (at most 10000), as the parser would see them.
inline std::vector<LexedToken> Lex(const std::string& text, ShaderErrors& errors)
{
    EnsureShaderSystem();
    StackAllocator allocator(32768, "ALLOC_TEMP_STRINGS");
    g_ParserAllocator = &allocator;
    g_ParserCurrentErrors = &errors;
    SetupLexer(text.data(), text.size());
    std::vector<LexedToken> tokens;
    for (int count = 0; count < 10000; ++count)
    {
        const int kind = yylex();
        if (kind == 0)
            break;
        LexedToken token{kind, 0, 0.0f, std::string(), Lumora::GetParserLine()};
        if (kind == TK_IDENTIFIER || kind == TK_STRING || kind == TK_BRACKET_NAME)
        {
            token.text = yylval.strVal;
            allocator.Deallocate(yylval.strVal);
        }
        else if (kind == TK_NUMBER)
            token.number = yylval.floatVal;
        else if (kind >= 256) // character tokens carry no value
            token.intValue = yylval.intVal;
        tokens.push_back(token);
    }
    TearDownLexer();
    g_ParserAllocator = nullptr;
    g_ParserCurrentErrors = nullptr;
    return tokens;
}

/// The outcome of ParseShader on one text.
struct ParseResult
{
    Lumora::ParserShader* shader = nullptr;
    ShaderErrors errors;

    ParseResult() = default;
    ParseResult(const ParseResult&) = delete;
    ParseResult& operator=(const ParseResult&) = delete;
    ~ParseResult() { Lumora::DeleteParserRecord(shader); }

    bool HasMessage(const std::string& message, int line, bool warning) const
    {
        for (const ShaderErrors::ShaderError& error : errors.GetErrors())
        {
            if (message == error.message.c_str() && error.line == line && error.warning == warning)
                return true;
        }
        return false;
    }
    int WarningCount() const
    {
        int count = 0;
        for (const ShaderErrors::ShaderError& error : errors.GetErrors())
            count += error.warning ? 1 : 0;
        return count;
    }
    /// Every message, one per line, for failure output.
    std::string Messages() const
    {
        std::string all;
        for (const ShaderErrors::ShaderError& error : errors.GetErrors())
        {
            all += (error.warning ? "warning " : "error ") + std::to_string(error.line) + ": " +
                   error.message.c_str() + "\n";
        }
        return all;
    }
};

/// Runs the text part of ParseShader (its steps before the conversion into
/// runtime objects) over text for renderer; the parsed record lands in result.
inline void Parse(const std::string& text, ParseResult& result, GfxDeviceRenderer renderer = kGfxRendererOpenGL)
{
    EnsureShaderSystem();
    result.errors.ClearNonProgramErrors();
    result.shader = PreParseShader(text.data(), text.size(), renderer, result.errors);
}

/// The only pass of the only sub-shader of a parsed shader (null when the shape differs).
inline const Lumora::ParserPass* OnlyPass(const ParseResult& result)
{
    if (result.shader == nullptr || result.shader->subShaders.size() != 1 ||
        result.shader->subShaders[0]->passes.size() != 1 ||
        result.shader->subShaders[0]->passes[0]->type != Lumora::ParserBasePass::kNormalPass)
        return nullptr;
    return static_cast<const Lumora::ParserPass*>(result.shader->subShaders[0]->passes[0]);
}

/// A shader whose one sub-shader holds one pass with body inside its braces.
inline std::string ShaderWithPass(const std::string& body)
{
    return "Shader \"Test/Pass\" {\nSubShader {\nPass {\n" + body + "\n}\n}\n}\n";
}
}
