#pragma once
// Strings inside bit streams: a 16-bit byte count, then the bytes. With a
// limit of n at most n - 1 bytes travel; decoding fails on exhausted input.

#include <string>

class BitStream;

class StringCompressor
{
public:
    static StringCompressor* Instance();

    /// Writes at most maxCharsToWrite - 1 bytes of the zero-terminated input.
    void EncodeString(const char* input, int maxCharsToWrite, BitStream* output, int languageID = 0);
    void EncodeString(const std::string& input, int maxCharsToWrite, BitStream* output, int languageID = 0);
    /// Reads a string into output (zero-terminated, at most maxCharsToRead - 1 bytes kept);
    /// false, with the read position unchanged, when the stream holds no whole string.
    bool DecodeString(char* output, int maxCharsToRead, BitStream* input, int languageID = 0);
    bool DecodeString(std::string* output, int maxCharsToRead, BitStream* input, int languageID = 0);
};
