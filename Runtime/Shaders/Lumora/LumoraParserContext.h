#pragma once

// The process-wide context of a Lumora parse. The lexer and the grammar work
// on one text at a time through these variables; the parse run sets them up
// and resets them (PreParseShader).

#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class BaseAllocator;
class ShaderErrors;

namespace Lumora
{
struct ParserShader;
struct ParserProgram;
struct ParserShaderState;

/// Pushes a state; the stack does not own it.
void PushParserState(ParserShaderState* state);
/// Removes and returns the top state (null when the stack is empty).
ParserShaderState* PopParserState();
/// The top state (null when the stack is empty).
ParserShaderState* TopParserState();
int ParserStateStackSize();
/// Empties the stack without destroying the states.
void ClearParserStateStack();
}

/// The record the grammar fills.
extern Lumora::ParserShader* g_ParserCurrentShader;
/// Where every message of the parse goes.
extern ShaderErrors* g_ParserCurrentErrors;
/// The renderer whose sub-programs are kept.
extern GfxDeviceRenderer g_ParserCurrentRendererType;
/// Owns the texts of string, name and identifier tokens until a rule releases them.
extern BaseAllocator* g_ParserAllocator;
/// The name from the Shader header of the last text parsed (kept after a failed parse).
extern std::string g_LastParsedShaderName;
/// The programs of the pass being parsed, by shader stage.
extern Lumora::ParserProgram* g_CurrentPrograms[kShaderTypeCount];

/// The sub-program being parsed is for another renderer and is dropped.
extern bool s_IgnoreCurrentSubProgram;

/// Reports "Parse error: <message>" at the current line, as an error.
void yyerror(const char* message);
/// Parses the text the lexer was set up with: 0 success, 1 syntax error, 2 stack exhausted.
int yyparse();
