/*
 * Pairs each switch name with a pointer to its field, so one loop handles all four switches.
 */
#include "CommandLine.h"

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine out;
    const std::pair<const char*, std::string CommandLine::*> switches[] = {
        {"-corp_code", &CommandLine::corpCode},
        {"-corp_name", &CommandLine::corpName},
        {"-user_code", &CommandLine::userCode},
        {"-user_name", &CommandLine::userName}};
    for (size_t i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size()) break;
        for (const auto& [name, field] : switches) {
            if (args[i] == name) {
                // The value is taken unchecked: "-corp_code -corp_name X" stores "-corp_name" as
                // the code and then ignores X.
                out.*field = args[++i];
                break;
            }
        }
    }
    if (out.userName.empty()) out.userName = "anonymous";
    return out;
}
