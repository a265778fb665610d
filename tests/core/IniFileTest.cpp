/*
 * Checks how ini text becomes sections and keys, mostly by writing a small file into the data
 * folder, loading it and reading back what is held. WriteFile puts the bytes on disk, Parsed loads
 * them, and Dump flattens the result to one line, so a table case is just an input and an expected
 * string. The other tests look at single records: misses, repeated loads, copies and the trim
 * helpers.
 */
#include "base/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <type_traits>

#include "sys/Paths.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Binary mode keeps CR LF, NUL and byte order mark bytes as given. The stream is a temporary that
// closes at the end of its statement, so the content is on disk before the path is returned.
fs::path WriteFile(const std::string& name, const std::string& content) {
    fs::path path = plat::DataFolder() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Empty comments add nothing, so an entry without them prints bare. Each CR LF in a comment
// becomes "/": "top\r\nsecond\r\n" prints as c(top/second/).
std::string Notes(const std::string& comment, const std::string& trailing) {
    std::string out;
    if (!comment.empty()) {
        std::string c = comment;
        for (size_t at; (at = c.find("\r\n")) != std::string::npos;) c.replace(at, 2, "/");
        out += " c(" + c + ")";
    }
    if (!trailing.empty()) out += " t(" + trailing + ")";
    return out;
}

// The whole parsed file in one line: "[section] c(comment/) t(trailing) key=value ... | [next] ...".
std::string Dump(const IniFile& file) {
    std::string out;
    for (int s = 0; s < file.GetSectionCount(); ++s) {
        const IniSection& section = file.GetSectionAt(s);
        if (s > 0) out += " | ";
        out += "[" + section.GetName() + "]" + Notes(section.GetComment(), section.GetTrailingComment());
        for (int k = 0; k < section.GetKeyCount(); ++k) {
            const IniKey& key = section.GetKeyAt(k);
            out += " " + key.GetName() + "=" + key.GetValue() +
                   Notes(key.GetComment(), key.GetTrailingComment());
        }
    }
    return out;
}

// Each call needs a new IniFile, because Load adds to what an object already holds.
std::string Parsed(const std::string& content) {
    IniFile file;
    EXPECT_EQ(file.Load(WriteFile("case.ini", content).string()), 0);
    return Dump(file);
}

struct LineCase {
    const char* what;
    // A std::string rather than a C string, so that the case with a NUL byte keeps the bytes after
    // it.
    std::string content;
    const char* expected;
};

// A line without '=' is a new value for the last key name, even across a header: "continued" is a
// second msg in [s] and loses to "first", while [t] has no msg yet and takes "more". A pending
// comment outlives a rejected duplicate key and lands on the next key added.
TEST(IniFile, LineShapes) {
    // clang-format off
    const LineCase cases[] = {
        {"keys before any header go to GLOBAL", "a=1\n[s]\nb=2\n", "[GLOBAL] a=1 | [s] b=2"},
        {"a later GLOBAL header merges", "a=1\n[GLOBAL]\nb=2\n", "[GLOBAL] a=1 b=2"},
        {"a semicolon cuts the value", "[m]\nTitle=Say; hello\n", "[m] Title=Say t(hello)"},
        {"comment part runs to the next marker", "[m]\nk=v # one ; two\n", "[m] k=v t(one)"},
        {"repeated sections merge, first value wins", "[a]\nx=1\n[b]\ny=2\n[a]\nx=3\nz=4\n",
         "[a] x=1 z=4 | [b] y=2"},
        {"comments go to the next section or key", "# top\n  ; second \n[s] ; head\n# about k\nk=v\n",
         "[s] c(top/second/) t(head) k=v c(about k/)"},
        {"a duplicate key leaves the pending comment", "[s]\nk=1\n# note\nk=2\nj=3\n", "[s] k=1 j=3 c(note/)"},
        {"a merged header drops the pending comment", "[s]\n# lost\n[s]\nk=v\n", "[s] k=v"},
        {"blanks around names and values", "  \t[  sp ace \t]  \n\t key \t=\t value \t \r\n",
         "[sp ace] key=value"},
        {"a value keeps inner blanks and '='", "[s]\nurl = a = b  c\n", "[s] url=a = b  c"},
        {"a line without '=' reuses the previous key name", "[s]\nmsg=first\ncontinued\n[t]\nmore\n",
         "[s] msg=first | [t] msg=more"},
        {"a header without ']' takes the rest of the line", "[open\nk=v", "[open] k=v"},
        {"empty name and value are ignored", "[s]\n=\n  =  \n", "[s]"},
        {"an empty name with a value is a key", "[s]\n=v\n", "[s] =v"},
        {"CR LF line ends and empty lines", "[s]\r\n\r\n\r\nk=v\r\n", "[s] k=v"},
        {"names are case-sensitive", "[S]\nK=1\n[s]\nk=2\nK=3\n", "[S] K=1 | [s] k=2 K=3"},
        {"a byte order mark before the first line", "\xEF\xBB\xBF[s]\nk=v\n", "[s] k=v"},
        {"a NUL byte ends the line", "[s]\nk=ab\0cd=1\nj=2\n"s, "[s] k=ab j=2"},
        {"a header's comment marks a merged section", "[s] ;first\nk=v\n[s] ;second\n", "[s] t(second) k=v"},
        {"UTF-8 text is kept as bytes", "[s]\nk=会议 회의\n", "[s] k=会议 회의"},
    };
    // clang-format on
    for (const LineCase& c : cases) EXPECT_EQ(Parsed(c.content), c.expected) << c.what;
}

// The run of x is two short of the limit to leave room for "k=", so the first piece ends exactly
// before "tail=1". That rest is parsed as a line of its own and gives a second key, not a longer
// value.
TEST(IniFile, LongLineIsReadInPiecesOf2047Characters) {
    const std::string first = "k=" + std::string(IniFile::kMaxLineChars - 2, 'x');
    IniFile file;
    ASSERT_EQ(file.Load(WriteFile("long.ini", "[s]\n" + first + "tail=1\n").string()), 0);
    const IniSection& s = file.GetSection("s");
    ASSERT_EQ(s.GetKeyCount(), 2);
    EXPECT_EQ(s.GetKey("k").GetValue().size(), IniFile::kMaxLineChars - 2);
    EXPECT_EQ(s.GetKey("tail").GetValue(), "1");
}

TEST(IniFile, MissingThingsReadAsTheSharedEmptyRecords) {
    IniFile file;
    ASSERT_EQ(file.Load(WriteFile("small.ini", "[s]\nk=v\n").string()), 0);
    static_assert(std::is_same_v<decltype(file.GetSection("")), const IniSection&>,
                  "lookups hand out read-only records");
    static_assert(std::is_same_v<decltype(file.GetSection("").GetKey("")), const IniKey&>);
    const IniSection& none = file.GetSection("none");
    // Addresses are compared, not contents: a miss returns the one shared record, so chained
    // lookups need no null check.
    EXPECT_EQ(&none, &IniSection::Empty());
    EXPECT_EQ(none.GetKeyCount(), 0);
    EXPECT_EQ(none.GetKey("k").GetValue(), "");
    EXPECT_EQ(&file.GetSection("s").GetKey("K"), &none.GetKey("k"));
    EXPECT_EQ(file.GetSection("s").GetKeyAt(-1).GetValue(), "");
    EXPECT_EQ(file.GetSection("s").GetKeyAt(1).GetValue(), "");
    EXPECT_EQ(file.GetSectionAt(5).GetName(), "");
}

TEST(IniFile, LoadAddsToWhatIsHeldAndFailuresChangeNothing) {
    IniFile file;
    const std::string first = WriteFile("one.ini", "[s]\na=1\n").string();
    ASSERT_EQ(file.Load(first), 0);
    ASSERT_EQ(file.Load(WriteFile("two.ini", "b=2\n[s]\na=9\nc=3\n").string()), 0);
    // [s] keeps its place from the first load and a=1 beats a=9, while c joins it. In the second
    // file b=2 stands before any header, so GLOBAL is created only then and comes last.
    EXPECT_EQ(Dump(file), "[s] a=1 c=3 | [GLOBAL] b=2");

    const std::string before = Dump(file);
    const std::string path = file.GetPath();
    EXPECT_EQ(file.Load(""), -1);
    EXPECT_EQ(file.Load((plat::DataFolder() / "absent.ini").string()), -1);
    EXPECT_EQ(file.Load(plat::DataFolder().string()), -1) << "a folder is not a file";
    EXPECT_EQ(Dump(file), before);
    EXPECT_EQ(file.GetPath(), path);

    file.Clear();
    EXPECT_EQ(file.GetSectionCount(), 0);
}

TEST(IniSection, CopiesAreWholeAndAddKeyKeepsTheFirstValue) {
    IniFile file;
    ASSERT_EQ(file.Load(WriteFile("copy.ini", "# about\n[s] ;tail\nk=v\n").string()), 0);
    // Taken by value, because lookups return const references and AddKey needs a record that can
    // be changed.
    IniSection table = file.GetSection("s");
    EXPECT_FALSE(table.AddKey("k", "other"));
    EXPECT_TRUE(table.AddKey("n", "new"));
    EXPECT_EQ(table.GetKey("k").GetValue(), "v");
    EXPECT_EQ(table.GetKey("n").GetValue(), "new");
    // The comment line is held with CR LF after it although the file used LF; the trailing comment
    // has no line end.
    EXPECT_EQ(table.GetComment(), "about\r\n");
    EXPECT_EQ(table.GetTrailingComment(), "tail");
    EXPECT_EQ(file.GetSection("s").GetKeyCount(), 1) << "the file's section is not changed by its copy";
}

TEST(Trim, BlanksAndWhitespace) {
    struct Case {
        std::string in, blanks, whitespace;
        // clang-format off
    } cases[] = {
        {"", "", ""},
        {" \t \t", "", ""},
        {"\r\n \t", "\r\n", ""},
        {" \t a b \t", "a b", "a b"},
        {" \r\nx \r", "\r\nx \r", "x"},
        {"x", "x", "x"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Both functions trim the string they are given, so each needs its own copy. In " \r\nx
        // \r" TrimBlanks takes only the leading space, because the final CR is no blank and
        // shields the space before it.
        std::string b = c.in, w = c.in;
        EXPECT_EQ(TrimBlanks(b), c.blanks) << '"' << c.in << '"';
        EXPECT_EQ(TrimWhitespace(w), c.whitespace) << '"' << c.in << '"';
        EXPECT_EQ(&TrimBlanks(b), &b);
    }
}

}  // namespace
