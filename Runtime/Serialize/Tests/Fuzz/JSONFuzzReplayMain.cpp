// Feeds every file of the given files and folders to the fuzz entry once: the
// seed corpus as a plain test, without libFuzzer.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void CollectFiles(const std::string& path, std::vector<std::string>& files)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode))
    {
        files.push_back(path);
        return;
    }
    if (DIR* folder = opendir(path.c_str()))
    {
        while (dirent* entry = readdir(folder))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                CollectFiles(path + "/" + name, files);
        }
        closedir(folder);
    }
}
}

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        CollectFiles(argv[i], files);
    std::sort(files.begin(), files.end());
    if (files.empty())
    {
        fprintf(stderr, "no inputs\n");
        return 1;
    }
    for (const std::string& file : files)
    {
        std::ifstream stream(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput((const uint8_t*)bytes.data(), bytes.size());
    }
    printf("%zu inputs replayed\n", files.size());
    return 0;
}
