/*
 * Writes and reads length-prefixed strings in a bit stream. The overloads for C strings are thin
 * wrappers that convert and pass on to the std::string ones, which hold the limits and checks. The
 * language argument has no effect on the bytes.
 */
#include "Platform/RakNet/StringCompressor.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/RakNet/BitStream.h"

StringCompressor* StringCompressor::Instance()
{
    static StringCompressor instance;
    return &instance;
}

void StringCompressor::EncodeString(const char* input, int maxCharsToWrite, BitStream* output, int languageID)
{
    const size_t length = input != nullptr ? std::strlen(input) : 0;
    EncodeString(std::string(input != nullptr ? input : "", length), maxCharsToWrite, output, languageID);
}

void StringCompressor::EncodeString(const std::string& input, int maxCharsToWrite, BitStream* output, int)
{
    // A limit of 0 or less writes nothing, not even a count, while a limit of 1 writes a count of
    // 0.
    if (output == nullptr || maxCharsToWrite <= 0)
        return;
    size_t length = input.size();
    const size_t limit = (size_t)maxCharsToWrite - 1;
    if (length > limit)
        length = limit;
    if (length > 0xFFFF)
        length = 0xFFFF;
    output->Write((uint16_t)length);
    output->Write(input.data(), (unsigned int)length);
}

bool StringCompressor::DecodeString(std::string* output, int maxCharsToRead, BitStream* input, int)
{
    if (output == nullptr || input == nullptr || maxCharsToRead <= 0)
        return false;
    // Kept so that a count already consumed can be given back when its bytes are not all there.
    const unsigned int start = input->GetReadOffset();
    uint16_t length = 0;
    if (!input->Read(length) || input->GetNumberOfUnreadBits() / 8 < length)
    {
        input->SetReadOffset(start);
        return false;
    }
    std::vector<char> bytes(length);
    input->Read(bytes.data(), length);
    // All the bytes were consumed above, so the next field is read from the right place even when
    // the text is cut: a count of 10 with a limit of 4 keeps 3 bytes and skips 7.
    const size_t keep = (size_t)length < (size_t)maxCharsToRead - 1 ? (size_t)length : (size_t)maxCharsToRead - 1;
    output->assign(bytes.data(), keep);
    return true;
}

bool StringCompressor::DecodeString(char* output, int maxCharsToRead, BitStream* input, int languageID)
{
    if (output == nullptr || maxCharsToRead <= 0)
        return false;
    std::string text;
    const bool ok = DecodeString(&text, maxCharsToRead, input, languageID);
    // A failed decode leaves text empty, so output becomes an empty string. The limit passed on
    // leaves room for the terminator.
    std::memcpy(output, text.data(), text.size());
    output[text.size()] = 0;
    return ok;
}
