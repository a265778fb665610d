/*
 * Checks the program's language texts on two levels: the shipped files against the keys the
 * sources read, and the lookup service against small files made for the test. For the first, the
 * source tree is scanned with regular expressions and the keys found are looked up in each shipped
 * language. For the second, a ResourceFolder sets PARLEVO_RES and has to live across the loads
 * that depend on it. The loaded language and the message box presenter are shared state, so tests
 * load the file they need first and put the earlier presenter back.
 */
#include "base/LangText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "base/CodePageInfo.h"
#include "msg/MessageBox.h"
#include "sys/CodePage.h"
#include "sys/Paths.h"

namespace {

namespace fs = std::filesystem;

// The shipped language files, each with the code page of the locales that read it: the texts that go to
// peers leave in that code page.
const struct {
    const char* name;
    int codePage;
} kLanguageFiles[] = {{"lang_cn.ini", 936},
                      {"lang_ccn.ini", 950},
                      {"lang_en.ini", 936},
                      {"lang_jp.ini", 932},
                      {"lang_ko.ini", 949}};

using KeySet = std::set<std::pair<std::string, std::string>>;

// Every text key the program's sources read, found in the sources themselves: GetLangText("section",
// "key") and LangKey{"section", "key"} (the section may be a string constant of the same file),
// GetLangFormat("key") (section "wsprintf_set"), and the keys of message boxes (LangMessageBox,
// ShowBoxThen, MessageBoxKey), each with its caption key. A text read in any other form (a key held in a
// variable) is listed in `unreadable`, so a key can never hide from the check. Tests, benchmarks and fuzz
// targets are not the program and are not read.
struct SourceKeys {
    KeySet keys;
    std::vector<std::string> unreadable;
};

// Precise patterns collect the keys, while loose ones count how often a call merely opens. If the
// two counts differ for a file, it holds a form the patterns do not understand and is reported.
SourceKeys KeysReadByTheSources() {
    // Gives two capture groups, a quoted literal or an identifier, of which one matches; that
    // makes the key group 3 in the patterns built from it.
    const std::string name = R"re((?:"([^"]+)"|(\w+)))re";
    const std::regex constant(R"re(constexpr\s+char\s+(\w+)\[\]\s*=\s*"([^"]+)")re");
    const std::regex text("GetLangText\\(\\s*" + name + R"re(\s*,\s*"([^"]+)"\s*\))re");
    const std::regex key("LangKey\\{\\s*" + name + R"re(\s*,\s*"([^"]+)"\s*\})re");
    // Accepts one unquoted argument, such as GetLangText(item.key) or GetLangText(KeyOf(a, b)). A
    // quote or a second argument does not fit, so no call is counted both here and by the
    // two-argument pattern.
    const std::regex oneArgument(R"re(GetLangText\(\s*[\w.\[\]]+(?:\([\w\s,]*\))?\s*\))re");
    const std::regex anyText(R"re(GetLangText\()re"), anyKey(R"re(LangKey\{)re");
    const std::regex format(R"re(GetLangFormat\(\s*"([^"]+)"\s*\))re"), anyFormat(R"re(GetLangFormat\()re");
    const std::regex box(R"re((?:LangMessageBox|ShowBoxThen|MessageBoxKey)\(\s*"([^"]+)")re");
    const std::set<std::string> notProgram = {"tests", "bench", "fuzz", "res", "docs", "scripts", ".git"};
    const auto count = [](const std::string& source, const std::regex& re) {
        return std::distance(std::sregex_iterator(source.begin(), source.end(), re), std::sregex_iterator());
    };
    SourceKeys found;
    const fs::path top(PARLEVO_SOURCE_DIR);
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        if (it->is_directory()) {
            const std::string folder = path.filename().string();
            // The names count at the top level only, so a folder called docs deeper in the tree is
            // still read. rfind at position 0 is a prefix test, which also catches a name such as
            // build-debug.
            if (it.depth() == 0 && (notProgram.count(folder) || folder.rfind("build", 0) == 0))
                it.disable_recursion_pending();
            continue;
        }
        if (path.extension() != ".cpp" && path.extension() != ".h") continue;
        // Declarations of these functions open just like calls but carry no literal key, so they
        // would be reported as unreadable.
        if (path.stem() == "LangText" && path.parent_path().filename() == "base")
            continue;  // the service itself
        std::ifstream in(path, std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Built anew for each file, so equal constant names in two files cannot mix.
        std::map<std::string, std::string> constants;
        for (std::sregex_iterator m(source.begin(), source.end(), constant), e; m != e; ++m)
            constants[(*m)[1]] = (*m)[2];
        // Keeps one key; false when its section is neither a literal nor a constant of this file.
        const auto keep = [&](const std::smatch& m) {
            std::string section = m[1].matched ? m[1].str() : "";
            // With constexpr char kPart[] = "login" in the file, GetLangText(kPart, "AutoLogin")
            // has no group 1, finds kPart here and is kept as login/AutoLogin.
            if (!m[1].matched) {
                const auto c = constants.find(m[2]);
                if (c == constants.end()) return false;
                section = c->second;
            }
            found.keys.emplace(section, m[3]);
            return true;
        };
        // Numbers of calls understood: a keep that returns false adds 0, which leaves the sum
        // short of the loose count below.
        long read = 0, keyed = 0;
        for (std::sregex_iterator m(source.begin(), source.end(), text), e; m != e; ++m) read += keep(*m);
        for (std::sregex_iterator m(source.begin(), source.end(), key), e; m != e; ++m) keyed += keep(*m);
        read += count(source, oneArgument);  // a LangKey, checked where it is written
        for (std::sregex_iterator m(source.begin(), source.end(), format), e; m != e; ++m)
            found.keys.emplace("wsprintf_set", (*m)[1]);
        for (std::sregex_iterator m(source.begin(), source.end(), box), e; m != e; ++m) {
            found.keys.emplace("MessageBoxInfo", (*m)[1]);
            found.keys.emplace("MessageBoxInfo", std::string((*m)[1]) + "Title");
        }
        const std::string where = fs::relative(path, top).string();
        // A file with three GetLangText openings of which two were understood gives 2 != 3 and is
        // listed.
        const bool hidden = read != count(source, anyText) || keyed != count(source, anyKey) ||
                            count(source, format) != count(source, anyFormat);
        if (hidden) found.unreadable.push_back(where + ": keys held in variables");
    }
    return found;
}

// Points the resource folder somewhere for one test.
class ResourceFolder {
public:
    // The destructor removes the variable instead of restoring an earlier value, so two of these
    // must not be nested.
    explicit ResourceFolder(const fs::path& folder) { ::setenv("PARLEVO_RES", folder.c_str(), 1); }
    ~ResourceFolder() { ::unsetenv("PARLEVO_RES"); }
};

// The two files differ in s/k, which tells a test which one is loaded, and Bare has no BareTitle
// partner. Calling this again rewrites the same content.
fs::path TestResources() {
    fs::path folder = plat::DataFolder() / "res";
    fs::create_directories(folder);
    std::ofstream(folder / "a.ini") << "[MessageBoxInfo]\nAsk=Really?\nAskTitle=Question\nBare=No caption\n"
                                       "[wsprintf_set]\nDone=done\n[s]\nk=from a\n";
    std::ofstream(folder / "b.ini") << "[s]\nk=from b\n";
    return folder;
}

// Answers message boxes in place of a user and remembers what they showed.
struct Responder {
    struct Shown {
        std::string text, caption;
        unsigned style;
    };
    std::vector<Shown> shown;
    int answer = plat::ui::IDYES;
    plat::ui::MessageBoxPresenter previous;

    // The presenter captures this, so the object must stay where it is until the destructor
    // reinstates the previous presenter.
    Responder() {
        previous = plat::ui::SetMessageBoxPresenter(
            [this](const std::string& text, const std::string& caption, unsigned style) {
                shown.push_back({text, caption, style});
                return answer;
            });
    }
    ~Responder() { plat::ui::SetMessageBoxPresenter(previous); }
};

TEST(LangText, ShippedLanguageFilesAreCompleteAndAlike) {
    ResourceFolder res(fs::path(PARLEVO_SOURCE_DIR) / "res");
    const SourceKeys sources = KeysReadByTheSources();
    // Compared with an empty vector rather than tested with empty(), so that a failure prints the
    // entries.
    EXPECT_EQ(sources.unreadable, std::vector<std::string>{}) << "texts whose keys the check cannot see";
    const KeySet& read = sources.keys;
    // The scan itself works: it finds keys of each kind of call.
    for (const auto& known : {KeySet::value_type{"others", "SendToID"},
                              {"audio_setform", "LineInput"},
                              {"login", "AutoLogin"},
                              {"common", "Spokesman"},
                              {"wsprintf_set", "SetMainPlace"},
                              {"MessageBoxInfo", "LoginFailPWDErrTitle"},
                              {"MessageBoxInfo", "ErrLoginTimeOut"}})
        EXPECT_EQ(read.count(known), 1u) << known.first << "/" << known.second;
    std::set<std::pair<std::string, std::string>> reference;
    for (const auto& [name, codePage] : kLanguageFiles) {
        SCOPED_TRACE(name);
        ASSERT_EQ(LoadLanguageFile(name), 0);
        auto file = CurrentLanguageFile();
        std::set<std::pair<std::string, std::string>> keys;
        std::set<std::string> sections;
        for (int s = 0; s < file->GetSectionCount(); ++s) {
            const IniSection& section = file->GetSectionAt(s);
            // A repeated section would hide its second half from every lookup.
            EXPECT_TRUE(sections.insert(section.GetName()).second) << "[" << section.GetName() << "] twice";
            for (int k = 0; k < section.GetKeyCount(); ++k) {
                const IniKey& key = section.GetKeyAt(k);
                EXPECT_TRUE(keys.emplace(section.GetName(), key.GetName()).second)
                    << section.GetName() << "/" << key.GetName() << " twice";
                EXPECT_FALSE(key.GetValue().empty()) << section.GetName() << "/" << key.GetName();
                EXPECT_TRUE(plat::Utf8ToUtf16(key.GetValue()).has_value())
                    << key.GetName() << " is not UTF-8";
                // Code pages without a no-break space would send "?" in its place.
                EXPECT_EQ(key.GetValue().find("\xC2\xA0"), std::string::npos) << key.GetName();
                // A round trip through the code page: a character it lacks does not come back as
                // itself, so the strings differ.
                EXPECT_EQ(ToUtf8(FromUtf8(key.GetValue(), codePage), codePage), key.GetValue())
                    << section.GetName() << "/" << key.GetName() << " has characters " << codePage
                    << " lacks";
            }
        }
        for (const auto& [section, key] : read)
            EXPECT_FALSE(GetLangText(section, key).empty()) << section << "/" << key;
        // The first file becomes the reference and passes against itself; later ones are compared
        // as whole sets, so both a missing and an extra key fail.
        if (reference.empty()) reference = keys;
        EXPECT_EQ(keys, reference) << "every language has the same sections and keys";
    }
}

// The result is appended straight to a name. Texts starting with a Latin letter or an opening
// parenthesis get a space; those starting with Chinese, Hangul or a comma, and the empty text, do
// not.
TEST(LangText, TextsAfterANameGetASpaceWhereWordsAreWrittenApart) {
    EXPECT_EQ("Alice" + FollowingName("now holds the main place."), "Alice now holds the main place.");
    EXPECT_EQ("1003" + FollowingName("(unknown) left."), "1003 (unknown) left.");
    EXPECT_EQ("1003" + FollowingName("号用户离开了会议。"), "1003号用户离开了会议。");
    EXPECT_EQ("bob" + FollowingName("님이 회의에 입장했습니다."), "bob님이 회의에 입장했습니다.");
    EXPECT_EQ("bob" + FollowingName(", welcome"), "bob, welcome");
    EXPECT_EQ("bob" + FollowingName(""), "bob");
}

TEST(LangText, LookupsAndMessageBoxes) {
    ResourceFolder res(TestResources());
    ASSERT_EQ(LoadLanguageFile("a.ini"), 0);
    EXPECT_EQ(GetLangText("s", "k"), "from a");
    EXPECT_EQ(GetLangText("s", "missing"), "");
    EXPECT_EQ(GetLangText("missing", "k"), "");
    EXPECT_EQ(GetLangFormat("Done"), "done");
    EXPECT_EQ(CurrentLanguageFile()->GetPath(), (TestResources() / "a.ini").string());

    Responder responder;
    const unsigned style = plat::ui::MB_YESNO | plat::ui::MB_ICONQUESTION;
    EXPECT_EQ(LangMessageBox("Ask", style), plat::ui::IDYES);
    EXPECT_EQ(LangMessageBox("Bare", plat::ui::MB_OK), plat::ui::IDYES);
    EXPECT_EQ(LangMessageBox("Unknown", plat::ui::MB_OK), plat::ui::IDYES);
    ASSERT_EQ(responder.shown.size(), 3u);
    EXPECT_EQ(responder.shown[0].text, "Really?");
    EXPECT_EQ(responder.shown[0].caption, "Question");
    EXPECT_EQ(responder.shown[0].style, style);
    EXPECT_EQ(responder.shown[1].text, "No caption");
    EXPECT_EQ(responder.shown[1].caption, "") << "a missing Title partner gives an empty caption";
    EXPECT_EQ(responder.shown[2].text, "");
}

TEST(LangText, MissingFileEmptiesEveryTextAndNamesStayInTheResourceFolder) {
    const fs::path folder = TestResources();
    // This file does exist, so the -1 for "../outside.ini" below does not come from a missing
    // file.
    std::ofstream(folder.parent_path() / "outside.ini") << "[s]\nk=outside\n";
    ResourceFolder res(folder);
    ASSERT_EQ(LoadLanguageFile("a.ini"), 0);
    // Unlike IniFile::Load, a failed load here drops the texts held before.
    EXPECT_EQ(LoadLanguageFile("absent.ini"), -1);
    EXPECT_EQ(GetLangText("s", "k"), "");
    EXPECT_EQ(LoadLanguageFile("../outside.ini"), -1);
    EXPECT_EQ(LoadLanguageFile(".."), -1);
    EXPECT_EQ(LoadLanguageFile(""), -1);
    EXPECT_EQ(GetLangText("s", "k"), "");
}

TEST(LangText, SwitchPublishesANewSnapshotAndReadersKeepTheirs) {
    ResourceFolder res(TestResources());
    ASSERT_EQ(LoadLanguageFile("a.ini"), 0);
    const std::shared_ptr<const IniFile> held = CurrentLanguageFile();
    // Refers into the snapshot, so it is valid only while held keeps that alive.
    const std::string& heldText = held->GetSection("s").GetKey("k").GetValue();
    ASSERT_EQ(LoadLanguageFile("b.ini"), 0);
    EXPECT_EQ(heldText, "from a") << "the snapshot a reader holds is never changed";
    EXPECT_EQ(GetLangText("s", "k"), "from b");

    // A reader on another thread (the parser thread) sees one whole language or the other.
    std::atomic<bool> stop{false};
    // torn counts any text but the two expected ones, so an empty text in the middle of a switch
    // would count too.
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const std::string text = GetLangText("s", "k");
            if (text != "from a" && text != "from b") ++torn;
            ++reads;
        }
    });
    while (reads.load() == 0) std::this_thread::yield();
    // The reader has finished at least one read by now, so it is already running when the switches
    // start. Even steps load b.ini and odd ones a.ini, so from the second step on each load
    // changes the text.
    for (int i = 0; i < 500; ++i) LoadLanguageFile(i % 2 ? "a.ini" : "b.ini");
    // Must come before join, since the reader loops until it sees this flag.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(MessageBox, WithoutPresenterAnswersByButtons) {
    // With an empty presenter the button set decides: OK alone gives IDOK, the sets with Cancel
    // give IDCANCEL, and yes/no gives IDNO.
    const plat::ui::MessageBoxPresenter previous = plat::ui::SetMessageBoxPresenter({});
    EXPECT_EQ(plat::ui::MessageBox("text", "caption", plat::ui::MB_OK | plat::ui::MB_ICONERROR),
              plat::ui::IDOK);
    EXPECT_EQ(plat::ui::MessageBox("text", "caption", plat::ui::MB_YESNO),
              plat::ui::IDNO);  // it has no cancel
    EXPECT_EQ(plat::ui::MessageBox("text", "caption", plat::ui::MB_YESNOCANCEL), plat::ui::IDCANCEL);
    EXPECT_EQ(plat::ui::MessageBox("text", "caption", plat::ui::MB_OKCANCEL | plat::ui::MB_ICONINFORMATION),
              plat::ui::IDCANCEL);

    int calls = 0;
    plat::ui::SetMessageBoxPresenter(
        [&](const std::string&, const std::string&, unsigned) { return ++calls, 7; });
    EXPECT_EQ(plat::ui::MessageBox("t", "c", plat::ui::MB_OK), plat::ui::IDNO);
    // Setting a presenter returns the one it replaces, so this puts the old one back and hands
    // over the counting lambda, which refers to the local calls and must not stay installed after
    // the test.
    const plat::ui::MessageBoxPresenter mine = plat::ui::SetMessageBoxPresenter(previous);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine("t", "c", 0), 7);
    EXPECT_EQ(calls, 2);
}

}  // namespace
