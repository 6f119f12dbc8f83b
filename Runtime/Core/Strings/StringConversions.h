#pragma once

#include <cstdint>
#include <string>

// Numbers to text (each through a 255-byte buffer) and back.

std::string IntToString(int value);
std::string UnsignedIntToString(unsigned int value);
std::string Int64ToString(long long value);
std::string UnsignedInt64ToString(unsigned long long value);
std::string DoubleToString(double value);
/// "NaN", "-Infinity" and "Infinity" for the special values, else the value
/// widened to double and formatted with format (a printf format for one double).
std::string FloatToString(float value, const char* format = "%f");

/// The leading decimal integer as atol reads it (white space, a sign, digits;
/// the rest ignored), its low 32 bits as an int; 0 without one, and for one
/// that does not fit a signed 64-bit integer.
int StringToInt(const char* text);
/// strtoull of the text in base 10.
unsigned long long StringToUInt64(const char* text);

/// Reads an optional sign, digits, and an optional "." with fraction digits;
/// no exponent, no locale. count (may be null) receives the characters consumed.
float SimpleStringToFloat(const char* text, int* count = nullptr);

/// True for digits with at most one decimal separator ("." or ","), an optional
/// leading sign and at least one digit.
bool IsStringNumber(const char* text);
bool IsStringNumber(const std::string& text);

/// Packs a version text such as "2.4.1p3" into 32 bits (0x0241A003) so that
/// versions compare as unsigned integers.
uint32_t GetNumericVersion(const std::string& version);
