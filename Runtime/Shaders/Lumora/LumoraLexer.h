#pragma once

#include <cstddef>

// The Lumora lexer: turns shader text into the tokens of the Lumora grammar.
// Its state (input buffer, start condition, line count) is process-wide, like
// the parser's: one text at a time.

/// Copies length bytes of text into a fresh scanner buffer (two zero bytes
/// after it); the line count starts at 1 and the start condition at INITIAL.
void SetupLexer(const char* text, size_t length);
/// Frees the buffer and all scanner state.
void TearDownLexer();
/// The next token kind (0 at the end of input); its value is in yylval.
int yylex();

namespace Lumora
{
/// The lexer's current line.
int GetParserLine();
}
