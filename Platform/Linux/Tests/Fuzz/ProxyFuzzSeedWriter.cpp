// Writes the seed corpus of the proxy look-up's fuzz entry into the folder given.

#include <cstdio>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);
    // A seed holds three fields split by newlines: the proxy value, the no_proxy list and the URL,
    // in the order the fuzz entry cuts them. Two newlines in a row give an empty no_proxy.
    const char* const seeds[] = {
        "http://u:p@127.0.0.1:3128\n\nhttp://example.com/",
        "u@proxy.local:8080/\nlocalhost\nhttps://www.example.com:443/path?q#f",
        "proxy:99999999999\n*\nhttp://example.com",
        "[::1]:8080\n.example.com, other\nhttp://a.example.com",
        "socks5://user:pass:word@host:1080\n\nftp://x",
        "host\n\nhttp://\xc3\xa4.example/",
        ":80\n,,,\nhttp://@:/",
    };
    int index = 0;
    for (const char* seed : seeds)
    {
        // The seven seeds become seed0 to seed6; a second run overwrites them.
        const std::string path = folder + "/seed" + std::to_string(index++);
        FILE* file = fopen(path.c_str(), "wb");
        if (file == nullptr)
            return 1;
        // Nothing is added after the text, so the URL field ends exactly where the literal does.
        fputs(seed, file);
        fclose(file);
    }
    return 0;
}
