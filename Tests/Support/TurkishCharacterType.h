#pragma once

// A Turkish character type (LC_CTYPE) for one scope. In it the C library folds
// ASCII 'I' to the dotless 'ı' and 'i' up to the dotted 'İ', so a
// locale-dependent case-insensitive comparison finds "FILE" and "file"
// different: what a player started by a Turkish user meets, since the player
// takes its character type from the environment. The locale is compiled from
// the system's locale sources into a private folder (nothing is installed);
// IsActive() is false where the sources or the compiler are missing.

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "Tests/Support/ScopedEnv.h"
#include "Tests/Support/TemporaryFolder.h"

class ScopedTurkishCharacterType
{
public:
    ScopedTurkishCharacterType()
    {
        m_Folder = testsupport::MakeTemporaryFolder("orvel-turkish");
        if (m_Folder.empty())
            return;
        const std::string command = "localedef -i tr_TR -f ISO-8859-9 '" + m_Folder +
                                    "/tr_TR.ISO-8859-9' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        m_Path.reset(new ScopedEnv("LOCPATH", m_Folder.c_str()));
        const char* previous = std::setlocale(LC_CTYPE, nullptr);
        m_Previous = previous != nullptr ? previous : "C";
        m_Active = std::setlocale(LC_CTYPE, "tr_TR.ISO-8859-9") != nullptr;
    }
    ~ScopedTurkishCharacterType()
    {
        if (m_Path)
            std::setlocale(LC_CTYPE, m_Previous.c_str());
        m_Path.reset();
        testsupport::RemoveTree(m_Folder);
    }
    ScopedTurkishCharacterType(const ScopedTurkishCharacterType&) = delete;
    ScopedTurkishCharacterType& operator=(const ScopedTurkishCharacterType&) = delete;

    /// Whether the Turkish character type is in force.
    bool IsActive() const { return m_Active; }

private:
    std::string m_Folder;
    std::string m_Previous;
    std::unique_ptr<ScopedEnv> m_Path;
    bool m_Active = false;
};
