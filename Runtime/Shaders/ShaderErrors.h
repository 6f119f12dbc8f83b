#pragma once

#include <set>
#include <string>

#include "Runtime/Core/Allocator/STLAllocator.h"

/// The errors and warnings found while one shader is parsed and built: kept
/// sorted (errors first) and free of duplicates, logged together at the end.
class ShaderErrors
{
public:
    typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemString, 16> > ErrorString;

    struct ShaderError
    {
        ErrorString message;
        ErrorString messageDetails;
        ErrorString file;
        int secondaryNumber;
        int line;
        bool warning;
        bool programError;

        /// Errors before warnings, then by file, line, secondary number and message.
        bool operator<(const ShaderError& other) const;
    };

    typedef std::set<ShaderError> ErrorSet;

    /// Adds a message (no details, no file, secondary number -1); an equal entry is not added twice.
    void AddShaderError(const char* message, int line, bool warning, bool programError = false);
    /// Removes every entry that did not come from a compiled program.
    void ClearNonProgramErrors();
    /// True when an entry is not a warning.
    bool HasErrors() const;
    /// Logs every entry in order, about the shader shaderName read from fileName.
    void LogErrors(const char* shaderName, const char* fileName, const void* context, int instanceID) const;

    const ErrorSet& GetErrors() const { return m_Errors; }
    void Clear() { m_Errors.clear(); }
    bool IsEmpty() const { return m_Errors.empty(); }

    /// Adds an entry with every field given (for errors that carry a file or details).
    void AddError(const ShaderError& error) { m_Errors.insert(error); }

private:
    ErrorSet m_Errors;
};
