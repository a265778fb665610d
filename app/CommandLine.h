#pragma once
// The program's command line: four switches that each take the next argument as their value.
#include <string>
#include <vector>

struct CommandLine {
    std::string corpCode, corpName, userCode, userName;
};

// Reads the arguments after the program name from left to right: "-corp_code", "-corp_name",
// "-user_code" and "-user_name" (whole, case-sensitive) take the next argument, which is then skipped; a
// switch that is the last argument and every other argument are ignored; a later value overwrites an
// earlier one. An empty user name becomes "anonymous".
CommandLine ParseCommandLine(const std::vector<std::string>& args);
