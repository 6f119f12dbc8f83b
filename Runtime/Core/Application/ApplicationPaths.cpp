#include "Runtime/Core/Application/ApplicationPaths.h"

#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Application/ApplicationSettingsQuery.h"
#include "Runtime/Core/Strings/CFStringConversion.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstdlib>

namespace
{
// Letters, digits and white space of the C locale; other bytes, those of 0x80
// and above and the byte 0 among them, are not.
bool IsAlphaNumericOrSpace(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           (c >= '\t' && c <= '\r');
}

std::string MainBundleIdentifier()
{
    return CFStringToString(CFBundleGetIdentifier(CFBundleGetMainBundle()));
}

void GetCompanyAndProduct(std::string& company, std::string& product)
{
    // Before the settings are loaded the game has no names yet.
    ApplicationSettings settings;
    const bool loaded = QueryApplicationSettings(settings);
    company = loaded ? settings.companyName : std::string();
    product = loaded ? settings.productName : std::string();
}

// The game's folder below base: an existing one, else the chosen one created.
std::string GetOrCreateApplicationSpecificPath(const std::string& base)
{
    std::string path;
    if (GetApplicationSpecificDataPathAppendix(base, path))
        return path;
    if (path.empty() || !folders::CreateRecursive(path))
        return std::string();
    return path;
}
}

std::string MakeApplicationPathNameSafe(const std::string& name)
{
    std::string safe = name;
    for (size_t i = name.size(); i-- > 1;)
        if (!IsAlphaNumericOrSpace(static_cast<unsigned char>(name[i - 1])))
            safe[i] = '_';
    return safe;
}

std::string GetAppDataPath()
{
    return AppendPathName(folders::ApplicationPath(), "Contents");
}

std::string GetStreamingAssetsPath()
{
    return AppendPathName(QueryDataFolder(), "StreamingAssets");
}

bool GetApplicationSpecificDataPathAppendix(const std::string& base, std::string& path)
{
    std::string company, product;
    GetCompanyAndProduct(company, product);
    const std::string appendix =
        AppendPathName(MakeApplicationPathNameSafe(company), MakeApplicationPathNameSafe(product));
    // Without names the appendix would be the base folder itself, shared by every game.
    const std::string byName = appendix.empty() ? std::string() : AppendPathName(base, appendix);
    if (!byName.empty() && folders::Exists(byName))
    {
        path = byName;
        return true;
    }

    // Likewise without a bundle identifier: the game's names are the best choice left.
    const std::string identifier = MainBundleIdentifier();
    path = identifier.empty() ? byName : AppendPathName(base, identifier);
    return !path.empty() && folders::Exists(path);
}

std::string GetPersistentDataPathApplicationSpecific()
{
    const std::string base = systeminfo::GetPersistentDataPath();
    if (base.empty())
        return std::string();

    // The older location is kept by games that already have a folder there.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
    {
        std::string older;
        if (GetApplicationSpecificDataPathAppendix(AppendPathName(home, "Library/Caches"), older))
            return older;
    }
    return GetOrCreateApplicationSpecificPath(base);
}

std::string GetTemporaryCachePathApplicationSpecific()
{
    const std::string base = systeminfo::GetTemporaryCachePath();
    if (base.empty())
        return std::string();
    return GetOrCreateApplicationSpecificPath(base);
}

std::string GetDefaultApplicationIdentifierForCacheForVersion(PathVersion version)
{
    if (version == kPathVersion0)
    {
        std::string company, product;
        GetCompanyAndProduct(company, product);
        return "Orvel/" + company + "_" + product;
    }
    return MainBundleIdentifier();
}

std::string GetDefaultApplicationIdentifierForCache()
{
    const std::string version0 = GetDefaultApplicationIdentifierForCacheForVersion(kPathVersion0);
    if (folders::Exists(version0))
        return version0;
    const std::string version1 = GetDefaultApplicationIdentifierForCacheForVersion(kPathVersion1);
    if (!version1.empty() && folders::Exists(version1))
        return version1;
    return GetDefaultApplicationIdentifierForCacheForVersion(kPathVersion2);
}
