/*
 * Orders, stores and prints the messages gathered about one shader. The comparison operator drives
 * the set: it decides both the print order and which entries count as duplicates. Entries stay in
 * the set until they are cleared, and logging leaves them in place.
 */
#include "Runtime/Shaders/ShaderErrors.h"

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
enum
{
    kShaderErrorLogMode = 262212,  // an error (0x40044)
    kShaderWarningLogMode = 262276 // a warning (0x40084)
};
}

// Only the fields compared here decide equality. Two entries that differ just in messageDetails or
// programError are equal, and the set keeps the one inserted first.
bool ShaderErrors::ShaderError::operator<(const ShaderError& other) const
{
    if (warning != other.warning)
        return !warning;
    if (int c = file.compare(other.file))
        return c < 0;
    if (line != other.line)
        return line < other.line;
    if (secondaryNumber != other.secondaryNumber)
        return secondaryNumber < other.secondaryNumber;
    return message.compare(other.message) < 0;
}

void ShaderErrors::AddShaderError(const char* message, int line, bool warning, bool programError)
{
    ShaderError error;
    // A null message is stored as empty text, because building a string from a null pointer is
    // undefined.
    error.message = message != nullptr ? message : "";
    error.secondaryNumber = -1;
    error.line = line;
    error.warning = warning;
    error.programError = programError;
    m_Errors.insert(error);
}

void ShaderErrors::ClearNonProgramErrors()
{
    for (ErrorSet::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        // erase returns the next iterator; the erased one must not be advanced.
        if (!it->programError)
            it = m_Errors.erase(it);
        else
            ++it;
    }
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& error : m_Errors)
    {
        if (!error.warning)
            return true;
    }
    return false;
}

void ShaderErrors::LogErrors(const char* shaderName, const char* fileName, const void* /*context*/, int instanceID) const
{
    for (const ShaderError& error : m_Errors)
    {
        std::string text = "Shader ";
        text += error.warning ? "warning" : "error";
        text += " in '";
        text += shaderName != nullptr ? shaderName : "";
        text += "': ";
        text.append(error.message.data(), error.message.size());
        if (error.line > 0)
        {
            if (!error.file.empty())
            {
                text += " at ";
                text.append(error.file.data(), error.file.size());
                text += "(" + std::to_string(error.line) + ")";
            }
            else
                text += " at line " + std::to_string(error.line);
        }
        if (!error.messageDetails.empty())
        {
            text += "\n\n";
            text.append(error.messageDetails.data(), error.messageDetails.size());
        }
        // The entry's own file is passed on only together with a usable line; otherwise fileName
        // stands in.
        const bool ownFile = !error.file.empty() && error.line > 0;
        const std::string file = ownFile ? std::string(error.file.c_str()) : std::string(fileName != nullptr ? fileName : "");
        DebugStringToFile(text.c_str(), 0, file.c_str(), error.line, error.warning ? kShaderWarningLogMode : kShaderErrorLogMode,
                          instanceID, instanceID);
    }
}
