#pragma once

#include "Runtime/Core/Strings/OrvelString.h"

#include <cstddef>
#include <string>
#include <vector>

// Comparisons, prefix and suffix tests, composition, trimming and splitting.
// Case-insensitive means ASCII only: 'A'..'Z' compare as 'a'..'z'; every other
// byte compares as it is.

/// 'A'..'Z' to 'a'..'z'; every other byte unchanged.
inline char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A')) : c;
}

/// Byte-wise comparison; the difference of the first differing bytes (as unsigned bytes).
int StrCmp(const char* a, const char* b);
/// As StrCmp after folding ASCII case.
int StrICmp(const char* a, const char* b);
/// As StrICmp over at most n bytes.
int StrNICmp(const char* a, const char* b, size_t n);

/// True when text starts with the whole prefix (an empty prefix always matches).
bool BeginsWith(const char* text, const char* prefix);
bool BeginsWithCaseInsensitive(const char* text, const char* prefix);
/// True when the last suffixLength bytes of text equal the suffix.
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength);

/// a, then the separator only when both a and b are non-empty, then b.
OrvelStr ConcatWithSeparator(const OrvelStr& a, const OrvelStr& separator, const OrvelStr& b);

std::string Append(const char* a, const std::string& b);
std::string Append(const char* a, const char* b);
std::string Append(const std::string& a, const char* b);

/// Removes every leading and trailing character that belongs to characters.
std::string Trim(const std::string& text, const std::string& characters);
std::string TrimChars(const std::string& text, const std::string& characters);

/// Appends the non-empty parts of text between separators to parts. Once
/// maximumParts - 1 parts are taken the rest of the text (separators included)
/// is the last part; a maximum of 0 or less does not limit the count.
void Split(const std::string& text, char separator, std::vector<std::string>& parts, int maximumParts = 0);
void Split(const std::string& text, const char* separators, std::vector<std::string>& parts, int maximumParts = 0);

/// Escapes backslash, carriage return and line feed as "\\", "\r" and "\n".
void EncodeStringWithNewlines(std::string& text);
/// The reverse of EncodeStringWithNewlines; other backslashes stay as they are.
void DecodeStringWithNewlines(std::string& text);
