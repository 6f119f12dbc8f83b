#pragma once

// Runs a function with standard output sent to a temporary file and returns
// what it wrote there (console lines of code under test or measurement).

#include "Tests/Support/TemporaryFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

template<class Function>
std::string CaptureStandardOutput(Function function)
{
    std::string path;
    const int fd = testsupport::MakeTemporaryFile("orvel-stdout", path);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    function();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(fd);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path.c_str());
    return text.str();
}
