// Converts standard input line by line with the program's code-page conversions, for the check against
// iconv: "codepage-tool to-utf8 <code page>" or "codepage-tool from-utf8 <code page>".
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include "base/CodePageInfo.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: codepage-tool to-utf8|from-utf8 <code page>\n";
        return 2;
    }
    const std::string direction = argv[1];
    const int codePage = std::atoi(argv[2]);
    if (direction != "to-utf8" && direction != "from-utf8") return 2;
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string_view line(input.data() + start, end - start);
        std::cout << (direction == "to-utf8" ? ToUtf8(line, codePage) : FromUtf8(line, codePage)) << '\n';
        start = end + 1;
    }
    return 0;
}
