// Fuzz entry of the bundle cache's names: the input is split at its first
// zero byte into a URL and a name. The URL's entry name (Cache::URLToPath) and
// the name are turned into folders of a cache (Cache::GetFolder without
// creating anything) and the name is checked as a cache name.
// Properties: entry names are always 40 lowercase hexadecimal digits; every
// folder given is empty or lies below the cache's folder under the caching
// root, without "." or ".." components; a name the check accepts survives
// MakeSafeCacheName unchanged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
// The scratch HOME the caches are named under, removed when the process ends.
std::string gNameFuzzRoot;

[[noreturn]] void NameFuzzFail(const char* what, const std::string& text)
{
    fprintf(stderr, "cache name fuzz: %s (%.200s)\n", what, text.c_str());
    abort();
}

void CheckBelow(const std::string& folder, const std::string& base)
{
    if (folder.empty())
        return;
    if (folder.compare(0, base.size() + 1, base + "/") != 0)
        NameFuzzFail("a folder left the cache", folder);
    const std::string rest = folder.substr(base.size() + 1);
    if (!IsSafeCacheName(rest))
        NameFuzzFail("a folder has an empty, \".\" or \"..\" component", folder);
}

bool InitializeNameFuzz()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    gNameFuzzRoot = testsupport::MakeTemporaryFolder("orvel-cache-name-fuzz");
    if (gNameFuzzRoot.empty())
        abort();
    std::atexit([] { testsupport::RemoveTree(gNameFuzzRoot); });
    setenv("HOME", gNameFuzzRoot.c_str(), 1);
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static const bool initialized = InitializeNameFuzz();
    (void)initialized;
    const std::string input((const char*)bytes, size);
    const size_t split = input.find('\0');
    const std::string url = input.substr(0, split);
    const std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);

    const std::string entry = Cache::URLToPath(url, StringToHash128(name));
    if (entry.size() != 40 || entry.find_first_not_of("0123456789abcdef") != std::string::npos)
        NameFuzzFail("an entry name is not 40 hexadecimal digits", entry);

    Cache cache;
    cache.ReadCacheIndex("Orvel/Fuzz", false);
    const std::string base = gNameFuzzRoot + "/Library/Caches/Orvel/Fuzz";
    CheckBelow(cache.GetFolder(entry, false), base);
    CheckBelow(cache.GetFolder(name, false), base);
    CheckBelow(cache.GetFolder(url, false), base);

    if (IsSafeCacheName(name) && MakeSafeCacheName(name) != name)
        NameFuzzFail("a safe name was changed", name);
    const std::string safe = MakeSafeCacheName(name);
    if (!safe.empty() && !IsSafeCacheName(safe))
        NameFuzzFail("a made-safe name is refused", safe);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const std::string seeds[] = {
        std::string("http://127.0.0.1:8123/bundles/props.orvel?ver=2\0Orvel/Company_Product", 68),
        std::string("https://cdn.example/other/\0../../etc", 36),
        std::string("file:///a/b/..\0/absolute//name/./x", 34),
        std::string("\0..", 3),
    };
    int number = 0;
    for (const std::string& seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, "name-" + std::to_string(number++), seed.data(), seed.size());
}
