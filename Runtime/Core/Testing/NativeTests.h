#pragma once

#include <string>
#include <vector>

// Entry points of the native test runner. The player carries no native tests:
// they run nothing and report success.

void RunNativeTestsIfRequiredAndExit();
int RunNativeTests(const std::string& resultsFile);
int RunNativeTests(const std::string& resultsFile, const std::string& filter, const std::string& category);
int RunNativeTests(const std::string& resultsFile, const std::string& filter, const std::vector<std::string>& categories);
bool IsExecutingNativeTests();
