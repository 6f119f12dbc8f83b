/*
 * Wraps chdir, which changes the folder for the whole process, every thread included.
 */
#include "Platform/Foundation/NSFileManager.h"

#include <unistd.h>

bool ChangeCurrentDirectoryPath(const std::string& path)
{
    return chdir(path.c_str()) == 0;
}
