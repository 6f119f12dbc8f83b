#pragma once

// Helpers of the JSON transfer tests: writing and reading a value under a key,
// the round trip of random values, and recording what is logged.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/Json/JSONRead.h"
#include "Runtime/Serialize/Json/JSONWrite.h"

namespace JSONTest
{
/// The compact text of a writer.
inline std::string Output(const JSONWrite& writer, bool pretty = false)
{
    OrvelStr text;
    writer.OutputToString(text, pretty);
    return std::string(text.c_str(), text.size());
}

/// The compact text of an object with one field, name, holding value.
template<class T>
std::string WriteField(T value, const char* name = "v", TransferMetaFlags flags = kNoTransferFlags,
                       TransferInstructionFlags instructions = kNoTransferInstructionFlags)
{
    JSONWrite writer(instructions);
    writer.Transfer(value, name, flags);
    return Output(writer);
}

/// Reads the field name of the object in text into value (which keeps what it
/// holds when the key is absent); returns whether the key was found.
template<class T>
bool ReadField(const std::string& text, T& value, const char* name = "v", TransferMetaFlags flags = kNoTransferFlags,
               TransferInstructionFlags instructions = kNoTransferInstructionFlags)
{
    JSONRead reader(text.c_str(), instructions, kMemDefault);
    if (reader.GetDocument().HasParseError())
        return false;
    reader.Transfer(value, name, flags);
    return reader.DidReadLastProperty();
}

/// The value read from {"v": json} into a copy of start.
template<class T>
T ReadValue(const std::string& json, T start = T(), TransferMetaFlags flags = kNoTransferFlags)
{
    ReadField("{\"v\":" + json + "}", start, "v", flags);
    return start;
}

/// For every seed of 1 to seeds: fills a struct of value fields
/// (JSON_DEFINE_VALUE_STRUCT) from the seed, writes it (indented for odd
/// seeds) and reads the text back (in place when bit 1 of the seed is set).
/// Fails at the first seed whose text does not parse or whose field comes back
/// different, naming both and the text.
template<class Values>
::testing::AssertionResult RandomValuesRoundTrip(uint64_t seeds)
{
    for (uint64_t seed = 1; seed <= seeds; ++seed)
    {
        std::mt19937_64 random(seed);
        Values original;
        FillRandomly(original, random);

        JSONWrite writer(kNoTransferInstructionFlags);
        original.Transfer(writer);
        const std::string text = Output(writer, (seed & 1) != 0);

        JSONRead reader(text.c_str(), kNoTransferInstructionFlags, kMemDefault, (seed & 2) != 0);
        if (reader.GetDocument().HasParseError())
            return ::testing::AssertionFailure() << "seed " << seed << ": the text does not parse\n" << text;
        Values back;
        back.Transfer(reader);
        if (const char* difference = FirstDifference(original, back))
            return ::testing::AssertionFailure() << "seed " << seed << ", field " << difference << "\n" << text;
    }
    return ::testing::AssertionSuccess();
}

/// Records the messages logged while alive, with their modes.
class LogRecorder
{
public:
    LogRecorder()
    {
        s_Current = this;
        SetLogEntryHandler(&LogRecorder::Quiet);
        RegisterLogToConsole(&LogRecorder::Hook);
    }
    ~LogRecorder()
    {
        UnregisterLogToConsole(&LogRecorder::Hook);
        SetLogEntryHandler(nullptr);
        s_Current = nullptr;
    }

    /// Messages cut at their first line break, with their modes.
    std::vector<std::pair<std::string, int> > messages;

    int Count(const std::string& text, int mode) const
    {
        int count = 0;
        for (const auto& message : messages)
            count += message.first == text && message.second == mode ? 1 : 0;
        return count;
    }

private:
    static bool Quiet(LogType, const char*, va_list) { return false; }
    static void Hook(const std::string& text, int, const char*, int, int mode, int, int, CppLogCallback)
    {
        s_Current->messages.emplace_back(text.substr(0, text.find('\n')), mode);
    }
    static inline LogRecorder* s_Current = nullptr;
};
}
