// The program itself under the X server against the test conference server: it starts, logs in by the
// name of its command line, shows its main window (grabbed from the screen and checked), a second copy
// runs without a screen-sharing server, the stop signal ends it through the controlled exit (the server
// sees the logout before the connection closes), and without a sound output it says so and ends. Its
// full-screen button covers the screen with the local video, and Esc brings the window back as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <wx/display.h>
#include <wx/uiaction.h>

#include <sys/stat.h>
#include "ConfServer.h"
#include "MainLayout.h"
#include "TestClient.h"
#include "UiTestSupport.h"
#include "support/WaitUntil.h"
#include "sys/Paths.h"
#include "sys/Process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls the text of a file until pred holds for it; false after the time-out.
bool WaitForText(const fs::path& p, const std::function<bool(const std::string&)>& pred,
                 std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred(ReadFile(p))) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

bool Has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server_ = confsrv::ConfServer::StartWithUsers("2001:demo:demo\n", {}, nullptr, &error);
        ASSERT_TRUE(server_) << error;
        runtime_ = plat::DataFolder() / "runtime";
        fs::remove_all(runtime_);
        fs::create_directories(runtime_);
    }
    void TearDown() override {
        for (pid_t pid : started_) plat::EndProcess(pid, 2000);
    }

    // A data folder whose configuration names the server and logs in by name.
    fs::path Home(const std::string& name, int language = 0x409) {
        const fs::path home = plat::DataFolder() / name;
        fs::remove_all(home);
        fs::create_directories(home);
        std::ofstream(home / "client.ini")
            << "server0:127.0.0.1\r\ntcp_port:" << server_->TcpPort() << "\r\nudp_port:" << server_->UdpPort()
            << "\r\nauto_id:1\r\nlanguage:" << language << "\r\n";
        return home;
    }

    pid_t Start(const fs::path& home, const std::string& user, bool virtualAudio = true,
                const std::string& program = PARLEVO_BIN, const std::vector<std::string>& env = {}) {
        // What the program and the toolkit write to the error output goes to home/stderr.txt.
        const int saved = ::dup(2);
        const int file =
            ::open((home / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file >= 0) {
            ::dup2(file, 2);
            ::close(file);
        }
        const pid_t pid = StartWithOutput(home, user, virtualAudio, program, env);
        ::dup2(saved, 2);
        ::close(saved);
        return pid;
    }
    pid_t StartWithOutput(const fs::path& home, const std::string& user, bool virtualAudio,
                          const std::string& program, const std::vector<std::string>& env) {
        std::vector<std::string> argv{"/usr/bin/env", "PARLEVO_HOME=" + home.string(),
                                      "PARLEVO_CAMERA=virtual", "XDG_RUNTIME_DIR=" + runtime_.string(),
                                      "PARLEVO_UNATTENDED_BOXES=1"};
        argv.insert(argv.end(), env.begin(), env.end());
        if (virtualAudio) {
            argv.push_back("PARLEVO_AUDIO=virtual");
        } else {
            argv.insert(argv.begin() + 1, {"-u", "PARLEVO_AUDIO"});
        }
        argv.insert(argv.end(), {program, "-user_name", user});
        const plat::SpawnResult r = plat::SpawnProcess(argv);
        EXPECT_TRUE(r.ok()) << r.error;
        started_.push_back(r.pid);
        return r.pid;
    }

    std::unique_ptr<confsrv::ConfServer> server_;
    fs::path runtime_;
    std::vector<pid_t> started_;
};

using uitest::DarkPixels;
using uitest::GrabScreen;

// Waits for the program's line "main window shown x,y wxh"; where the window is on the screen.
std::optional<wxRect> ShownWindow(const fs::path& home, std::string& log) {
    std::smatch shown;
    if (!WaitForText(home / "log.txt", [&](const std::string& text) {
            log = text;
            static const std::regex re("main window shown (-?\\d+),(-?\\d+) (\\d+)x(\\d+)");
            return std::regex_search(log, shown, re);
        }))
        return std::nullopt;
    return wxRect(std::stoi(shown[1]), std::stoi(shown[2]), std::stoi(shown[3]), std::stoi(shown[4]));
}

// Where the main window's controls are in a picture of the window, from the layout's own tables: the
// client's place in the window and the size the controls were created for, both from the program's log.
struct Placement {
    wxPoint origin;  // of the client in the window
    mainlayout::Creation created;
    mainlayout::RightColumn right;
    mainlayout::Buttons buttons;
    int dx = 0, dy = 0;
    wxRect In(const mainlayout::Rect& r) const {
        return wxRect(origin.x + r.left, origin.y + r.top, r.Width(), r.Height());
    }
    // The stacked buttons from the first one's top to the last one's bottom, a little inside their sides.
    wxRect StackedButtons() const {
        const wxRect first = In(buttons.buttons.front()), last = In(buttons.buttons.back());
        return wxRect(first.x + 4, first.y, first.width - 8, last.GetBottom() - first.y);
    }
    wxRect Anchored(const mainlayout::Rect& r, const mainlayout::Anchor& a) const {
        return In(mainlayout::Anchored(r, a, dx, dy));
    }
};
std::optional<Placement> PlacementOf(const std::string& log) {
    std::smatch m, c;
    static const std::regex shown(
        "main window shown (-?\\d+),(-?\\d+) \\d+x\\d+, client (-?\\d+),(-?\\d+) (\\d+)x(\\d+)");
    static const std::regex placed("controls placed for a client of (\\d+)x(\\d+)");
    if (!std::regex_search(log, m, shown) || !std::regex_search(log, c, placed)) return std::nullopt;
    using namespace mainlayout;
    Placement p;
    p.origin = wxPoint(std::stoi(m[3]) - std::stoi(m[1]), std::stoi(m[4]) - std::stoi(m[2]));
    const int width = std::stoi(m[5]), height = std::stoi(m[6]);
    p.created = Create(std::stoi(c[1]), std::stoi(c[2]));
    p.dx = width - std::stoi(c[1]);
    p.dy = height - std::stoi(c[2]);
    p.right = LayoutRightColumn(Rect{0, 0, width, height + kBottomBand},
                                mainlayout::Anchored(p.created.splitter, kSplitterAnchor, p.dx, p.dy),
                                p.created.tabHost.left);
    p.buttons = LayoutButtons(p.created.column, kColumnWidth, kButtonHeight, kColumnWidth - 3, kSmallHeight);
    return p;
}

// Whether the whiteboard library was built beside the program (its page is then in the tool area).
bool WhiteboardBesideProgram() {
    return fs::exists(fs::path(PARLEVO_BIN).parent_path() / "libscribvel.so");
}

bool LoggedOutBy(const std::vector<confsrv::TrafficEvent>& events, uint32_t user) {
    for (const auto& e : events)
        if (e.dir == confsrv::TrafficEvent::Dir::kFromClient && e.user == user && e.Code() == 2005)
            return true;
    return false;
}

TEST_F(ProgramTest, StartsLogsInShowsItsWindowAndEndsThroughTheControlledExit) {
    const fs::path home = Home("ada");
    const pid_t first = Start(home, "ada");
    std::string log;
    const std::optional<wxRect> shown = ShownWindow(home, log);
    ASSERT_TRUE(shown) << log;
    EXPECT_TRUE(Has(log, "app start."));
    EXPECT_TRUE(Has(log, "all dialog create.begin do modal"));
    EXPECT_TRUE(Has(log, "CLoginDialog::End"));
    EXPECT_FALSE(Has(log, "message box:")) << log;
    EXPECT_FALSE(Has(log, "CAudioSource Create Fault.")) << "the sound engine makes the audio source";
    EXPECT_FALSE(Has(log, "no scr server")) << "the first copy may serve screen sharing";
    EXPECT_TRUE(Has(log, "scr server inited.")) << "the first copy has its screen-sharing server";
    const uint32_t ada = server_->UserOfConn(1);
    EXPECT_NE(ada, 0u) << "logged in";

    // The window as the screen shows it: menu bar, list selector, message view with the login line, buttons.
    const wxRect window = *shown;
    const std::optional<Placement> at = PlacementOf(log);
    ASSERT_TRUE(at) << log;
    using namespace mainlayout;
    const wxRect messages = at->In(at->right.messages);
    const wxRect loginLine(messages.x + 2, messages.y + 2, std::min(300, messages.width - 4), 16);
    wxImage shot;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    do {
        std::this_thread::sleep_for(100ms);
        shot = GrabScreen(window);
    } while (DarkPixels(shot, loginLine) == 0 && std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(shot.SaveFile((plat::DataFolder() / "main-window.png").string(), wxBITMAP_TYPE_PNG));
    EXPECT_GT(DarkPixels(shot, wxRect(0, 0, 120, at->origin.y)), 20) << "menu bar labels";
    const wxRect selector = at->Anchored(at->created.listSelector, kDownToBottom);
    EXPECT_GT(DarkPixels(shot, wxRect(selector.x, selector.y, selector.width, 26)), 20)
        << "the list selector's tabs";
    EXPECT_GT(DarkPixels(shot, loginLine), 20) << "the login line in the message view";
    // The local video shows the virtual camera's picture (black bars and a colour ramp), not the light
    // window background.
    const wxRect video = at->In(at->created.videoTab);
    EXPECT_GT(DarkPixels(shot, wxRect(video.x + 2, video.y + 24, 240, 120), 600), 240 * 120 / 2)
        << "local video area, top left";
    EXPECT_GT(DarkPixels(shot, at->StackedButtons(), 450), 50) << "the stacked buttons";
    // The text boxes are white inside their borders, and the window around them is not.
    const auto white = [&](const wxRect& r) {
        int n = 0;
        for (int y = r.y; y <= r.GetBottom(); ++y)
            for (int x = r.x; x <= r.GetRight(); ++x)
                n += shot.GetRed(x, y) == 255 && shot.GetGreen(x, y) == 255 && shot.GetBlue(x, y) == 255;
        return n;
    };
    const wxRect waiting = at->Anchored(at->created.waitingRoom, kDownToBottom);
    for (const auto& [box, name] :
         {std::pair{waiting, "waiting room"}, std::pair{messages, "message view"}}) {
        const wxRect inside = wxRect(box).Deflate(4);
        EXPECT_GT(white(inside), inside.width * inside.height * 9 / 10) << name;
        EXPECT_EQ(white(wxRect(box.x - 3, box.y + 4, 2, box.height - 8)), 0) << name << ": left of it";
        EXPECT_EQ(white(wxRect(box.x + 4, box.y - 3, box.width - 8, 2)), 0) << name << ": above it";
    }
    // The splitter lies between the tool tab host and the message view.
    const wxRect splitter = at->In(at->right.splitter), tabHost = at->In(at->right.tabHost);
    EXPECT_EQ(splitter.y, tabHost.GetBottom() + 1);
    EXPECT_EQ(messages.y, splitter.GetBottom() + 1);
    EXPECT_EQ(white(splitter), 0) << "the splitter is no part of the white message view";
    // The tab host's frame starts at its left edge; the splitter under it stays bare.
    const int frameRows = tabHost.height * 2 / 3;
    EXPECT_GE(DarkPixels(shot, wxRect(tabHost.x, tabHost.y + 10, 2, frameRows), 610), frameRows - 2)
        << "the tab host's left edge";
    EXPECT_EQ(DarkPixels(shot, wxRect(tabHost.x - 1, tabHost.y + 10, 2, frameRows), 610), 0)
        << "nothing left of the tab host";
    EXPECT_EQ(DarkPixels(shot, wxRect(tabHost.x, splitter.y, tabHost.width, 4), 610), 0)
        << "nothing drawn on the splitter";
    // Creating the controls and their first layout give the toolkit no size it refuses.
    const std::string errors = ReadFile(home / "stderr.txt");
    EXPECT_FALSE(Has(errors, "Gtk-CRITICAL")) << errors;
    EXPECT_FALSE(Has(errors, "negative dimensions")) << errors;
    // The tool area: the whiteboard's page when its library is beside the program, else empty.
    if (WhiteboardBesideProgram()) {
        EXPECT_GT(DarkPixels(shot, wxRect(tabHost.x + 2, tabHost.y + 2, 90, 200)), 100)
            << "the whiteboard's tools";
        EXPECT_GT(DarkPixels(shot, wxRect(tabHost.x, tabHost.GetBottom() - 28, tabHost.width, 26)), 20)
            << "the tab host's tab labels at its bottom";
    } else {
        EXPECT_EQ(DarkPixels(shot, wxRect(tabHost.x + 30, tabHost.y + 50, 300, 200)), 0)
            << "the empty tool area";
    }

    // A second copy runs fully, without a screen-sharing server.
    const fs::path other = Home("ben");
    const pid_t second = Start(other, "ben");
    ASSERT_TRUE(
        WaitForText(other / "log.txt", [](const std::string& t) { return Has(t, "main window shown"); }));
    EXPECT_TRUE(Has(ReadFile(other / "log.txt"), "another copy runs: no scr server."));

    // The stop signal: logout reaches the server, then the connection closes; exit status 0.
    ASSERT_EQ(::kill(first, SIGTERM), 0);
    EXPECT_EQ(plat::WaitProcess(first, 10000), 0);
    EXPECT_TRUE(LoggedOutBy(server_->Traffic().Snapshot(), ada));
    EXPECT_TRUE(Has(ReadFile(home / "log.txt"), "shut down."));
    ASSERT_EQ(::kill(second, SIGTERM), 0);
    EXPECT_EQ(plat::WaitProcess(second, 10000), 0);
    server_->Settle();
    EXPECT_EQ(server_->OpenConnections(), 0u);
}

TEST_F(ProgramTest, WithoutASoundOutputItSaysSoAndEnds) {
    const fs::path home = Home("mute");
    const pid_t pid = Start(home, "mute", false);
    const auto code = plat::WaitProcess(pid, 20000);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    const std::string log = ReadFile(home / "log.txt");
    EXPECT_TRUE(Has(log, "Without Sound Card, this program can't run correctly.")) << log;
    // The stored language is chosen later: the box speaks the language the start begins with.
    const std::string cn = ReadFile(fs::path(PARLEVO_SOURCE_DIR) / "res" / "lang_cn.ini");
    const size_t at = cn.find("\nErrNOResourceNeeded=");
    ASSERT_NE(at, std::string::npos);
    const std::string text = cn.substr(at + 21, cn.find('\n', at + 1) - at - 21);
    EXPECT_TRUE(Has(log, "] " + text)) << log;
    EXPECT_TRUE(Has(log, "end modal,result:1")) << log;
    EXPECT_FALSE(Has(log, "CLoginDialog::End")) << "no login without a sound output";
    EXPECT_EQ(server_->OpenConnections(), 0u);
}

}  // namespace

namespace {

// The program with the fake tool libraries beside it (a copy of it in a folder of their links): with every
// tool, then with each library missing in turn; the others are still created, used and destroyed.
TEST_F(ProgramTest, StartsWithEveryToolAndWithEachToolMissing) {
    const std::vector<std::string> libraries{"foliant", "scribvel", "cobrova",
                                             "slidara", "ballotix", "oratel"};
    // What each library's fake records at start and at the controlled exit.
    // Besides: the docked styles of the tab host's pages, the presentation window kept out of sight, and
    // the language file with each tool's own section.
    const std::map<std::string, std::vector<std::string>> calls{
        {"foliant", {"CreateDS", "SetDSSendFunc", "SetDSListener 1", "SetDSADPath", "SetDSPop", "SetDSLang"}},
        {"scribvel", {"CreateEB", "SetEBSendFunc 1", "DestroyEB", "SetEBStyle 1", "lang_en.ini Scribvel"}},
        {"cobrova",
         {"CreateCobrova", "SetCobrovaSendFunc 1", "DestroyCobrova", "SetCobrovaStyle",
          "lang_en.ini Cobrova"}},
        {"slidara", {"CreateCPClient", "CP.SetDownloadDir", "CP.GetHwnd", "CP.Show 1", "CP.SetLanguage"}},
        {"ballotix", {"CreatePollClient", "Poll.SetSendFunc 1", "Poll.Close", "Poll.SetLanguage"}},
        {"oratel",
         {"COratel.new", "Oratel.Destroy", "COratel.delete", "Oratel.Create", "lang_en.ini Oratel"}}};
    std::vector<std::string> runs{""};
    runs.insert(runs.end(), libraries.begin(), libraries.end());
    for (const std::string& missing : runs) {
        SCOPED_TRACE("missing: " + missing);
        const fs::path bin = plat::DataFolder() / ("tool-bin-" + missing);
        fs::remove_all(bin);
        fs::create_directories(bin);
        fs::copy_file(PARLEVO_BIN, bin / "parlevo");
        for (const std::string& name : libraries)
            if (name != missing)
                fs::create_symlink(fs::path(FAKE_TOOL_DIR) / ("lib" + name + ".so"),
                                   bin / ("lib" + name + ".so"));
        const fs::path home = Home("tools-" + missing);
        const fs::path record = home / "tool-calls.txt";
        const pid_t pid =
            Start(home, "tess", true, (bin / "parlevo").string(), {"PARLEVO_FAKE_LOG=" + record.string()});
        ASSERT_TRUE(WaitForText(home / "log.txt", [](const std::string& t) {
            return Has(t, "main window shown");
        })) << ReadFile(home / "log.txt");
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(plat::WaitProcess(pid, 10000), 0);
        const std::string text = ReadFile(record);
        for (const auto& [name, lines] : calls)
            for (const std::string& line : lines)
                EXPECT_EQ(Has(text, line), name != missing) << line << "\n" << text;
        if (!missing.empty()) {
            EXPECT_TRUE(Has(ReadFile(home / "log.txt"), missing == "oratel"
                                                            ? "Lecture server not created"
                                                            : "lib" + missing + ".so not found"));
        }
    }
}

// Notes from another user, in a Japanese and a Chinese code page, come through the server into the program:
// each opens a note window and is appended to the private notes file with its text proper.
// A 16-bit mono WAV at 11,025 Hz: half a second of a loud 1 kHz tone.
void WriteToneWav(const fs::path& path) {
    const uint32_t rate = 11025, samples = rate / 2, bytes = samples * 2;
    std::string wav = "RIFF";
    auto u32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&wav](uint16_t v) {
        wav.push_back(static_cast<char>(v));
        wav.push_back(static_cast<char>(v >> 8));
    };
    u32(36 + bytes);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(bytes);
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>(i % 11 < 5 ? 12000 : -12000));
    std::ofstream(path, std::ios::binary) << wav;
}

// The loudest sample of a 16-bit WAV file that is still being written (its header may not be final).
int Loudest(const fs::path& path) {
    const std::string wav = ReadFile(path);
    int loudest = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) {
        const int v =
            static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8));
        loudest = std::max(loudest, std::abs(v));
    }
    return loudest;
}

TEST_F(ProgramTest, ANoteFromAnotherUserOpensANoteWindowAndGoesIntoTheNotesFile) {
    const fs::path home = Home("ada");
    // The message sound, and what the virtual sound device plays, in a file.
    WriteToneWav(home / "message.wav");
    std::ofstream(home / "client.ini", std::ios::app)
        << "msg_videofile:" << (home / "message.wav").string() << "\r\n";
    const fs::path playout = home / "playout.wav";
    const pid_t ada = Start(home, "ada", true, PARLEVO_BIN, {"PARLEVO_AUDIO_PLAYOUT=" + playout.string()});
    ASSERT_TRUE(
        WaitForText(home / "log.txt", [](const std::string& t) { return Has(t, "main window shown"); }));
    const uint32_t adaId = server_->UserOfConn(1);
    ASSERT_NE(adaId, 0u);
    EXPECT_LT(Loudest(playout), 4000) << "quiet before the notes";
    confsrv::test::TestClient demo;
    ASSERT_TRUE(demo.Connect(server_->TcpPort()));
    ASSERT_TRUE(demo.LogIn(2001, "demo"));
    const auto sendNote = [&](const std::string& note) {
        confsrv::test::Bytes relay = confsrv::test::LoginRecord(2008, 2001, adaId, "demo");
        confsrv::test::SetU32(relay, 12, 1997);
        confsrv::test::SetU32(relay, 16, static_cast<uint32_t>(note.size()));
        std::memcpy(&relay[20], note.data(), note.size());
        demo.SendLogin(relay);
    };
    const std::string japanese = "\x93\xfa\x96\x7b";  // "Japan" in Shift-JIS
    const std::string chinese = "\xd6\xd0\xce\xc4";   // "Chinese" in GBK
    sendNote(std::string("\x11\x04  ", 4) + japanese);
    sendNote(std::string("\xa8\x03\x01\x01", 4) + chinese);
    const fs::path notes = home / "NoteInfo.txt";
    std::string text;
    ASSERT_TRUE(WaitForText(notes, [&](const std::string& t) {
        text = t;
        return Has(t, chinese + "\r\n\r\n\r\n");
    })) << text;
    EXPECT_TRUE(Has(text, "\r\n" + japanese + "\r\n\r\n\r\n")) << "the text proper, without its prefix";
    EXPECT_TRUE(Has(text, " ID:2001 ")) << text;
    EXPECT_FALSE(Has(text, "\x11\x04  "));
    struct stat st {};
    ASSERT_EQ(::stat(notes.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the notes file is private";
    const std::string log = ReadFile(home / "log.txt");
    EXPECT_TRUE(Has(log, "note received from 2001")) << log;
    // The message sound was played.
    EXPECT_TRUE(WaitForText(playout, [&](const std::string&) { return Loudest(playout) > 4000; }))
        << "loudest sample " << Loudest(playout);

    // The two note windows on the screen.
    std::this_thread::sleep_for(1s);
    const wxImage shot = GrabScreen(wxRect(0, 0, 1024, 768));
    ASSERT_TRUE(shot.SaveFile((plat::DataFolder() / "notes-received.png").string(), wxBITMAP_TYPE_PNG));

    ASSERT_EQ(::kill(ada, SIGTERM), 0);
    EXPECT_EQ(plat::WaitProcess(ada, 10000), 0);
    EXPECT_TRUE(LoggedOutBy(server_->Traffic().Snapshot(), adaId));
}

}  // namespace

namespace {

// The program's desktop-sharing dialogue as the core delivers it: a request is asked about (and, with
// nobody to answer, refused), a refusal is shown, and a start naming it as the sharer of a viewer it
// never agreed to opens no relay connection.
TEST_F(ProgramTest, AsksAboutARequestToWatchAndServesNoViewerWithoutConsent) {
    const fs::path home = Home("sharer");
    Start(home, "sharer");
    ASSERT_TRUE(
        WaitForText(home / "log.txt", [](const std::string& t) { return Has(t, "main window shown"); }));
    const uint32_t own = server_->UserOfConn(1);
    ASSERT_NE(own, 0u);
    const uint32_t viewer = 4242;
    auto inject = [&](uint32_t code, uint32_t user, uint32_t argument) {
        return server_->InjectRaw(1, confsrv::MakeFrame(2, confsrv::MakeLoginRecord(code, user, argument)));
    };
    const std::string en = ReadFile(fs::path(PARLEVO_SOURCE_DIR) / "res" / "lang_en.ini");
    auto text = [&](const std::string& key) {
        const size_t at = en.find("\n" + key + "=");
        return at == std::string::npos
                   ? std::string("?")
                   : en.substr(at + key.size() + 2, en.find('\n', at + 1) - at - key.size() - 2);
    };
    ASSERT_TRUE(inject(2022, viewer, own));
    EXPECT_TRUE(
        WaitForText(home / "log.txt", [&](const std::string& t) { return Has(t, text("AllowConnection")); }));
    EXPECT_TRUE(server_->Traffic().WaitFor(
        [&](const std::vector<confsrv::TrafficEvent>& events) {
            for (const auto& e : events)
                if (e.dir == confsrv::TrafficEvent::Dir::kFromClient && e.Code() == 2021 &&
                    e.data.size() >= 12 && e.data[8] == (viewer & 0xFF) && e.data[9] == (viewer >> 8))
                    return true;
            return false;
        },
        10s))
        << "unanswered, the request is refused";
    ASSERT_TRUE(inject(2023, own, viewer));
    EXPECT_TRUE(WaitForText(home / "log.txt", [&](const std::string& t) {
        return Has(t, "screen view of user " + std::to_string(viewer) + " without consent refused");
    }));
    EXPECT_EQ(server_->Relays().OpenRelays(), 0);
    ASSERT_TRUE(inject(2021, viewer, own));
    EXPECT_TRUE(WaitForText(home / "log.txt",
                            [&](const std::string& t) { return Has(t, text("UnableConnection")); }));
}

}  // namespace

namespace {

// What the X server shows in a rectangle, read afresh by imagemagick's import into file.
wxImage ImportScreen(const wxRect& r, const fs::path& file) {
    const char* display = std::getenv("DISPLAY");
    const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                             std::to_string(r.x) + "+" + std::to_string(r.y);
    const plat::SpawnResult s = plat::SpawnProcess({"/usr/bin/import", "-display", display ? display : ":0",
                                                    "-window", "root", "-crop", crop, file.string()});
    EXPECT_TRUE(s.ok()) << s.error;
    EXPECT_EQ(plat::WaitProcess(s.pid, 20000), 0);
    wxImage image;
    image.LoadFile(file.string(), wxBITMAP_TYPE_PNG);
    return image;
}

// Text as ink: the dark pixels (red, green and blue adding up to less than 384) of a rectangle, cropped to
// their bounding box.
struct Ink {
    int width = 0, height = 0;
    std::vector<bool> dark;
    bool At(int x, int y) const {
        return x < width && y < height && dark[static_cast<size_t>(y) * width + x];
    }
};

Ink InkOf(const wxImage& img, const wxRect& r) {
    const auto isDark = [&](int x, int y) {
        return img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y) < 384;
    };
    int left = r.GetRight() + 1, right = -1, top = r.GetBottom() + 1, bottom = -1;
    for (int y = r.y; y <= r.GetBottom(); ++y)
        for (int x = r.x; x <= r.GetRight(); ++x)
            if (isDark(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    Ink ink;
    if (right < 0) return ink;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) ink.dark.push_back(isDark(x, y));
    return ink;
}

// The first label of a menu bar: the ink from the first dark column to the first gap of 6 empty columns.
Ink FirstLabel(const wxImage& img, const wxRect& bar) {
    int first = -1, last = -1, gap = 0;
    for (int x = bar.x; x <= bar.GetRight(); ++x) {
        bool any = false;
        for (int y = bar.y; y <= bar.GetBottom() && !any; ++y)
            any = img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y) < 384;
        if (any) {
            if (first < 0) first = x;
            last = x;
            gap = 0;
        } else if (first >= 0 && ++gap >= 6) {
            break;
        }
    }
    if (first < 0) return {};
    return InkOf(img, wxRect(first, bar.y, last - first + 1, bar.height));
}

// Text drawn in this process with the toolkit's default font, which the menu bar uses too.
Ink Drawn(const wxString& text) {
    wxBitmap bitmap(400, 60);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(text, 10, 10);
    }
    return InkOf(bitmap.ConvertToImage(), wxRect(0, 0, 400, 60));
}

// How far two inks are apart: the share of their dark pixels that have no dark pixel of the other within
// one pixel when both are laid over each other at their top left corners (so that a stroke drawn a pixel
// to the side still matches).
double Difference(const Ink& a, const Ink& b) {
    const auto unmatched = [](const Ink& from, const Ink& in, int& count) {
        int missing = 0;
        for (int y = 0; y < from.height; ++y)
            for (int x = 0; x < from.width; ++x) {
                if (!from.At(x, y)) continue;
                ++count;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = x + dx >= 0 && y + dy >= 0 && in.At(x + dx, y + dy);
                missing += !near;
            }
        return missing;
    };
    int count = 0;
    const int missing = unmatched(a, b, count) + unmatched(b, a, count);
    return count ? static_cast<double>(missing) / count : 1.0;
}

// The value of a key in a section of one of the res/ language files.
std::string LangValue(const std::string& file, const std::string& section, const std::string& key) {
    const std::string text = ReadFile(fs::path(PARLEVO_SOURCE_DIR) / "res" / file);
    const size_t from = text.find("[" + section + "]");
    if (from == std::string::npos) return {};
    const size_t at = text.find("\n" + key + "=", from);
    if (at == std::string::npos) return {};
    const size_t begin = at + key.size() + 2, end = text.find_first_of("\r\n", begin);
    return text.substr(begin, end - begin);
}

// The main window in each of the five languages, as the screen shows it: the menu bar and the buttons read
// the language's texts (the Chinese, Japanese and Korean ones drawn with a font that has them), the
// controls stand in their places, and the stored language is kept.
TEST_F(ProgramTest, ShowsItsWindowInEachOfTheFiveLanguages) {
    const struct {
        const char* name;
        int id;
    } languages[] = {{"en", 0x409}, {"cn", 0x804}, {"ccn", 0x404}, {"jp", 0x411}, {"ko", 0x412}};
    std::vector<wxImage> menuBars;
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        const fs::path home = Home(std::string("lang-") + language.name, language.id);
        const pid_t pid = Start(home, std::string("lang") + language.name);
        std::string log;
        const std::optional<wxRect> shown = ShownWindow(home, log);
        ASSERT_TRUE(shown) << log;
        const wxRect window = *shown;
        std::this_thread::sleep_for(1500ms);
        const wxImage shot =
            ImportScreen(window, plat::DataFolder() / (std::string("main-") + language.name + ".png"));
        ASSERT_TRUE(shot.IsOk());
        EXPECT_GT(DarkPixels(shot, wxRect(0, 0, 300, 24)), 30) << "menu bar labels";
        // The first menu's label is the language's own, drawn in glyphs: it matches the label drawn here with
        // the same font, and not the same number of missing-glyph boxes (the font must tell them apart).
        const wxString label = wxString::FromUTF8(
            LangValue(std::string("lang_") + language.name + ".ini", "MainMenu", "System"));
        ASSERT_FALSE(label.empty());
        wxString boxes;
        for (size_t i = 0; i < label.length(); ++i) boxes += wxUniChar(0xE000 + static_cast<int>(i));
        const Ink onScreen = FirstLabel(shot, wxRect(0, 0, 300, 24)), glyphs = Drawn(label),
                  missing = Drawn(boxes);
        EXPECT_GT(Difference(glyphs, missing), 0.4) << "this font draws the label as glyphs, not boxes";
        EXPECT_LT(Difference(onScreen, glyphs), 0.25) << "the menu bar shows the label in glyphs";
        EXPECT_LT(Difference(onScreen, glyphs), Difference(onScreen, missing));
        // The button column right of the left column: labels on each button.
        const std::optional<Placement> at = PlacementOf(log);
        ASSERT_TRUE(at) << log;
        EXPECT_GT(DarkPixels(shot, at->StackedButtons(), 450), 50) << "the stacked buttons' labels";
        if (!WhiteboardBesideProgram()) {
            const wxRect tabHost = at->In(at->right.tabHost);
            EXPECT_EQ(DarkPixels(shot, wxRect(tabHost.x + 30, tabHost.y + 50, 300, 200)), 0)
                << "the empty tool area";
        }
        for (const wxImage& other : menuBars) {
            const wxImage mine = shot.GetSubImage(wxRect(0, 0, 300, 24));
            EXPECT_NE(0, memcmp(mine.GetData(), other.GetData(), 300 * 24 * 3))
                << "each language reads its own";
        }
        menuBars.push_back(shot.GetSubImage(wxRect(0, 0, 300, 24)));
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(plat::WaitProcess(pid, 10000), 0);
        EXPECT_TRUE(Has(ReadFile(home / "client.ini"), "language:" + std::to_string(language.id)));
    }
}

// The share of a region's pixels whose colours differ between two pictures of the same window.
double Changed(const wxImage& a, const wxImage& b, const wxRect& r) {
    int changed = 0, all = 0;
    for (int y = r.y; y <= r.GetBottom(); ++y)
        for (int x = r.x; x <= r.GetRight(); ++x, ++all)
            changed += std::abs(a.GetRed(x, y) - b.GetRed(x, y)) +
                           std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) +
                           std::abs(a.GetBlue(x, y) - b.GetBlue(x, y)) >
                       60;
    return all ? static_cast<double>(changed) / all : 0;
}

// Switching to Traditional Chinese from the Setting menu while the program runs: the menu bar, the buttons,
// the check boxes, the information text and the list selector's tabs then read exactly as in a program
// started in that language, and the choice is stored for the next start.
TEST_F(ProgramTest, SwitchingTheLanguageWhileRunningRelabelsTheWindowAndStoresTheChoice) {
    const wxPoint kSettingMenu{150, 12}, away{1000, 740};
    wxUIActionSimulator sim;
    struct Shown {
        pid_t pid;
        wxRect window;
        Placement at;
        wxImage shot;
    };
    // Starts the program and takes a picture of its window once it has settled.
    const auto start = [&](const fs::path& home, const std::string& user,
                           const std::string& picture) -> std::optional<Shown> {
        const pid_t pid = Start(home, user);
        std::string log;
        const std::optional<wxRect> shown = ShownWindow(home, log);
        const std::optional<Placement> at = PlacementOf(log);
        EXPECT_TRUE(shown && at) << log;
        if (!shown || !at) return std::nullopt;
        sim.MouseMove(away);
        std::this_thread::sleep_for(1500ms);
        return Shown{pid, *shown, *at, ImportScreen(*shown, plat::DataFolder() / picture)};
    };
    const fs::path reference = Home("switch-reference", 0x404), home = Home("switch", 0x409);
    const std::optional<Shown> started = start(reference, "switchref", "language-started.png");
    ASSERT_TRUE(started);
    ASSERT_EQ(::kill(started->pid, SIGTERM), 0);
    EXPECT_EQ(plat::WaitProcess(started->pid, 10000), 0);
    const wxImage& want = started->shot;
    const std::optional<Shown> running = start(home, "switch", "language-before.png");
    ASSERT_TRUE(running);
    const Placement& at = running->at;
    const wxImage& before = running->shot;

    // Setting, then the item above its last (Language), then the second language (Traditional Chinese).
    sim.MouseMove(running->window.GetPosition() + kSettingMenu);
    sim.MouseClick();
    std::this_thread::sleep_for(500ms);
    sim.Char(WXK_UP);
    sim.Char(WXK_UP);
    sim.Char(WXK_RIGHT);
    std::this_thread::sleep_for(300ms);
    sim.Char(WXK_DOWN);
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(WaitForText(home / "log.txt",
                            [](const std::string& t) { return Has(t, "language file lang_ccn.ini"); }));
    EXPECT_TRUE(WaitForText(home / "client.ini", [](const std::string& t) {
        return Has(t, "language:1028");
    })) << ReadFile(home / "client.ini");
    sim.MouseMove(away);
    std::this_thread::sleep_for(1000ms);
    const wxImage after = ImportScreen(running->window, plat::DataFolder() / "language-switched.png");
    ASSERT_TRUE(after.IsOk() && want.IsOk() && before.IsOk());
    ASSERT_EQ(want.GetSize(), after.GetSize());

    using namespace mainlayout;
    const wxRect buttons = at.StackedButtons(),
                 selector = at.Anchored(at.created.listSelector, kDownToBottom);
    const wxRect checks = at.In(Rect{at.buttons.noVideo.left, at.buttons.noVideo.top,
                                     at.buttons.noVideo.right, at.buttons.noAudio.bottom});
    const struct {
        const char* name;
        wxRect where;
    } regions[] = {{"menu bar", wxRect(0, 0, after.GetWidth(), at.origin.y)},
                   {"stacked buttons", buttons},
                   {"check boxes", checks},
                   {"information text", at.In(at.created.info)},
                   {"list selector's tabs", wxRect(selector.x, selector.y, selector.width, 26)}};
    for (const auto& region : regions) {
        SCOPED_TRACE(region.name);
        EXPECT_GT(Changed(before, after, region.where), 0.02) << "relabelled";
        EXPECT_LT(Changed(want, after, region.where), 0.01) << "as a program started in the language";
    }
    ASSERT_EQ(::kill(running->pid, SIGTERM), 0);
    EXPECT_EQ(plat::WaitProcess(running->pid, 10000), 0);
    EXPECT_TRUE(Has(ReadFile(home / "client.ini"), "language:1028"));
}

// On the first run the drawer of the video windows follows the display: this X server stretches pictures
// itself (it offers RENDER), so "dx_draw" becomes 1; a later run keeps the stored choice.
TEST_F(ProgramTest, TheFirstRunChoosesTheStretchingDrawerWhereTheDisplayHasIt) {
    const fs::path first = Home("first-run"), later = Home("later-run");
    std::ofstream(first / "client.ini", std::ios::app) << "first_run:1\r\ndx_draw:0\r\n";
    std::ofstream(later / "client.ini", std::ios::app) << "first_run:0\r\ndx_draw:0\r\n";
    for (const fs::path& home : {first, later}) {
        const pid_t pid = Start(home, home.filename().string());
        ASSERT_TRUE(WaitForText(home / "log.txt", [](const std::string& t) {
            return Has(t, "main window shown");
        })) << ReadFile(home / "log.txt");
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(plat::WaitProcess(pid, 10000), 0);
    }
    EXPECT_TRUE(Has(ReadFile(first / "client.ini"), "dx_draw:1")) << ReadFile(first / "client.ini");
    EXPECT_TRUE(Has(ReadFile(later / "client.ini"), "dx_draw:0")) << ReadFile(later / "client.ini");
}

// A pixel as bright as the virtual camera's picture is: neither as dark as the empty screen, the video
// area's background or the counter's black cells, nor as light as the window's faces.
bool IsPictureBright(const wxImage& img, int x, int y) {
    const int sum = img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y);
    return sum > 120 && sum < 640;
}
int PicturePixels(const wxImage& img, const wxRect& r) {
    int n = 0;
    for (int y = std::max(0, r.y); y < std::min(img.GetHeight(), r.GetBottom() + 1); ++y)
        for (int x = std::max(0, r.x); x < std::min(img.GetWidth(), r.GetRight() + 1); ++x)
            n += IsPictureBright(img, x, y);
    return n;
}
// The bounding box of the picture inside r: its bright pixels that are not grey as the window's frames
// and labels are.
wxRect PictureBox(const wxImage& img, const wxRect& r) {
    int left = r.GetRight() + 1, top = r.GetBottom() + 1, right = r.x - 1, bottom = r.y - 1;
    for (int y = r.y; y <= r.GetBottom(); ++y)
        for (int x = r.x; x <= r.GetRight(); ++x) {
            const int red = img.GetRed(x, y), green = img.GetGreen(x, y), blue = img.GetBlue(x, y);
            if (IsPictureBright(img, x, y) &&
                std::max({red, green, blue}) - std::min({red, green, blue}) >= 20) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    return right < left ? wxRect() : wxRect(wxPoint(left, top), wxPoint(right, bottom));
}
// The share of every block the picture covers when it fills the screen.
constexpr int kFullShare = 98;

// Blocks of 8 x 6 over the screen, below the band of the counter's cells at the picture's top; the share
// of each block the picture covers, in percent.
std::vector<int> PictureShares(const wxImage& screen) {
    std::vector<int> shares;
    const int w = screen.GetWidth() / 8, h = (screen.GetHeight() - 80) / 6;
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 8; ++col)
            shares.push_back(PicturePixels(screen, wxRect(col * w, 80 + row * h, w, h)) * 100 / (w * h));
    return shares;
}

// The full-screen button shows the local video (the one video there is) over the whole screen: a grid of
// one at 4:3, which on a 4:3 screen is the screen itself. Esc leaves, and the window is as it was, the
// local video back in its place.
TEST_F(ProgramTest, FullScreenCoversTheScreenAndEscBringsTheWindowBack) {
    const fs::path home = Home("full-screen");
    Start(home, "fullscreen");
    std::string log;
    const std::optional<wxRect> shown = ShownWindow(home, log);
    ASSERT_TRUE(shown) << log;
    const wxRect window = *shown;
    const wxRect screen = wxDisplay(0u).GetGeometry();
    ASSERT_EQ(screen.width * 3, screen.height * 4) << "a 4:3 screen";
    // The local video tab and the stacked buttons, in the window.
    const std::optional<Placement> at = PlacementOf(log);
    ASSERT_TRUE(at) << log;
    const wxRect videoTab = at->In(at->created.videoTab);
    const std::vector<mainlayout::Rect>& buttons = at->buttons.buttons;
    const wxRect fullScreenButton = at->In(buttons[2]);
    const wxRect stacked =
        at->In({buttons.front().left, buttons.front().top, buttons.back().right, buttons.back().bottom});

    wxUIActionSimulator sim;
    sim.MouseMove(screen.width - 2, screen.height - 2);  // off the window: no button is lit
    wxImage before;
    EXPECT_TRUE(WaitUntil([&] {
        before = ImportScreen(window, plat::DataFolder() / "full-screen-before.png");
        return PicturePixels(before, videoTab) > 240 * 150;
    })) << "the local video runs";
    const wxRect videoBefore = PictureBox(before, videoTab);
    const auto least = [](const std::vector<int>& shares) {
        return *std::min_element(shares.begin(), shares.end());
    };
    ASSERT_LT(least(PictureShares(ImportScreen(screen, plat::DataFolder() / "full-screen-not-yet.png"))),
              kFullShare)
        << "the window alone does not cover the screen";

    sim.MouseMove(window.GetPosition() + fullScreenButton.GetPosition() + fullScreenButton.GetSize() / 2);
    sim.MouseClick();
    wxImage full;
    const auto listed = [](const std::vector<int>& shares) {
        std::string text;
        for (int share : shares) text += std::to_string(share) + " ";
        return text;
    };
    EXPECT_TRUE(WaitUntil([&] {
        full = ImportScreen(screen, plat::DataFolder() / "full-screen.png");
        return least(PictureShares(full)) >= kFullShare;
    })) << "every part of the screen shows the video: "
        << listed(PictureShares(full));
    ASSERT_TRUE(full.IsOk());
    const wxRect belowCounter(0, 80, screen.width, screen.height - 80);
    EXPECT_EQ(PictureBox(full, belowCounter), belowCounter) << "the picture reaches every edge";
    EXPECT_FALSE(Has(ReadFile(home / "log.txt"), "message box:")) << ReadFile(home / "log.txt");

    // Esc with the pointer on the picture; then the pointer off the window again.
    sim.MouseMove(screen.width / 2, screen.height / 2);
    sim.Char(WXK_ESCAPE);
    sim.MouseMove(screen.width - 2, screen.height - 2);
    const wxRect rightOfWindow(window.GetRight() + 1, 0, screen.width - window.GetRight() - 1, screen.height);
    wxImage after;
    EXPECT_TRUE(WaitUntil([&] {
        const wxImage now = ImportScreen(screen, plat::DataFolder() / "full-screen-left.png");
        after = now.GetSubImage(window);
        return PicturePixels(now, rightOfWindow) == 0 && PictureBox(after, videoTab) == videoBefore;
    })) << "the screen beside the window is empty again and the local video is back in its place";
    ASSERT_TRUE(after.IsOk());
    EXPECT_GT(DarkPixels(after, wxRect(0, 0, 120, at->origin.y)), 20) << "the menu bar labels";
    const wxImage buttonsBefore = before.GetSubImage(stacked), buttonsAfter = after.GetSubImage(stacked);
    EXPECT_EQ(std::memcmp(buttonsBefore.GetData(), buttonsAfter.GetData(),
                          static_cast<size_t>(stacked.width) * stacked.height * 3),
              0)
        << "the buttons stand where they stood";
}

}  // namespace

namespace {

// Where, inside the main window, the first row of the meeting list and the System menu's title are.
const wxPoint kFirstMeetingRow{60, 330};
const wxPoint kSystemMenu{24, 12};

// The word at offset of a frame's payload (0 when it is shorter).
uint32_t WordAt(const confsrv::TrafficEvent& e, size_t offset) {
    if (e.data.size() < offset + 4) return 0;
    return e.data[offset] | (e.data[offset + 1] << 8) | (e.data[offset + 2] << 16) |
           (static_cast<uint32_t>(e.data[offset + 3]) << 24);
}

// The notice's light yellow face and its blue text.
bool IsNoticeFace(const wxImage& img, int x, int y) {
    return img.GetRed(x, y) > 240 && img.GetGreen(x, y) > 240 && img.GetBlue(x, y) > 200 &&
           img.GetBlue(x, y) < 240;
}
bool IsNoticeText(const wxImage& img, int x, int y) {
    return img.GetRed(x, y) < 80 && img.GetGreen(x, y) < 80 && img.GetBlue(x, y) > 200;
}

// The bounding box of the face's pixels in a picture of the screen's corner, and how many there are.
struct NoticeFace {
    wxRect box;
    int pixels = 0;
};
NoticeFace FindNoticeFace(const wxImage& img) {
    NoticeFace face;
    int left = img.GetWidth(), top = img.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (IsNoticeFace(img, x, y)) {
                ++face.pixels;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    if (face.pixels > 0) face.box = wxRect(wxPoint(left, top), wxPoint(right, bottom));
    return face;
}

// A second user (demo, 2001) in a meeting of its own, which each program started here enters from its
// meeting list.
class MeetingProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(demo_.Connect(server_->TcpPort()));
        ASSERT_TRUE(demo_.LogIn(2001, "demo"));
        demo_.SendMeeting(
            confsrv::test::MeetingRecord(1001, 2001, 0, 0, confsrv::test::MeetingInfo(2001, "Room", "")));
        const auto created = demo_.Expect(1, 1002);
        ASSERT_TRUE(created);
        meeting_ = created->Word(8);
        ASSERT_NE(meeting_, 0u);
        demo_.SendMeeting(confsrv::test::MeetingRecord(1013, 2001, meeting_, 0, {0}));
        ASSERT_TRUE(demo_.Expect(1, 1015));
    }

    struct Running {
        pid_t pid = 0;
        fs::path home;
        wxRect window;
        uint32_t user = 0;
        confsrv::ConnId conn = 0;
    };

    // Starts the program as name (the next connection to the server) and enters the meeting with a double
    // click on its row; false (with failures reported) when that does not happen.
    bool StartInMeeting(const std::string& name, Running& r) {
        r.home = Home(name);
        r.pid = Start(r.home, name);
        r.conn = ++lastConn_;
        std::string log;
        const std::optional<wxRect> shown = ShownWindow(r.home, log);
        EXPECT_TRUE(shown) << log;
        if (!shown) return false;
        r.window = *shown;
        r.user = server_->UserOfConn(r.conn);
        EXPECT_NE(r.user, 0u) << "logged in";
        const auto entered = [&](const std::vector<confsrv::TrafficEvent>& events) {
            for (const auto& e : events)
                if (e.dir == confsrv::TrafficEvent::Dir::kToClient && e.conn == r.conn && e.channel == 1 &&
                    e.Code() == 1015 && WordAt(e, 4) == r.user)
                    return true;
            return false;
        };
        wxUIActionSimulator sim;
        for (int attempt = 0; attempt < 10 && !entered(server_->Traffic().Snapshot()); ++attempt) {
            std::this_thread::sleep_for(500ms);
            sim.MouseMove(r.window.GetPosition() + kFirstMeetingRow);
            sim.MouseDblClick();
            server_->Traffic().WaitFor(entered, 1s);
        }
        EXPECT_TRUE(entered(server_->Traffic().Snapshot())) << "the program entered the meeting";
        const std::string line = "meeting " + std::to_string(meeting_) + " entered";
        EXPECT_TRUE(WaitForText(r.home / "log.txt", [&](const std::string& t) { return Has(t, line); }))
            << ReadFile(r.home / "log.txt");
        return !testing::Test::HasFailure();
    }

    // Ends the program by the stop signal; true when it exited with status 0.
    bool Stop(const Running& r) {
        return ::kill(r.pid, SIGTERM) == 0 && plat::WaitProcess(r.pid, 10000) == 0;
    }

    confsrv::test::TestClient demo_;
    uint32_t meeting_ = 0;
    confsrv::ConnId lastConn_ = 1;  // demo's
};

// The program inside a meeting with a second user is ended by its Exit command and by the stop signal:
// each time the server hears the leave (1014) and then the logout (2005) on the program's connection before
// that connection closes, and the program exits with status 0.
TEST_F(MeetingProgramTest, TheExitCommandAndTheStopSignalLeaveAndLogOutBeforeTheConnectionCloses) {
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "stop signal" : "exit command");
        Running program;
        ASSERT_TRUE(StartInMeeting(bySignal ? "signal" : "exitcmd", program));
        if (bySignal) {
            ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
        } else {
            // The System menu, then its last item: Exit.
            wxUIActionSimulator sim;
            sim.MouseMove(program.window.GetPosition() + kSystemMenu);
            sim.MouseClick();
            std::this_thread::sleep_for(500ms);
            sim.Char(WXK_UP);
            sim.Char(WXK_RETURN);
        }
        EXPECT_EQ(plat::WaitProcess(program.pid, 10000), 0) << "a controlled exit";
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (server_->OpenConnections() > 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        server_->Settle();
        EXPECT_EQ(server_->OpenConnections(), 1u) << "only the second user is still connected";
        int leave = -1, logout = -1, at = 0;
        for (const auto& e : server_->Traffic().Snapshot()) {
            if (e.dir == confsrv::TrafficEvent::Dir::kFromClient && e.conn == program.conn) {
                if (e.channel == 1 && e.Code() == 1014 && leave < 0) leave = at;
                if (e.channel == 2 && e.Code() == 2005 && logout < 0) logout = at;
            }
            ++at;
        }
        EXPECT_GE(leave, 0) << "the leave reached the server";
        EXPECT_GT(logout, leave) << "then the logout";
        const std::string text = ReadFile(program.home / "log.txt");
        EXPECT_TRUE(Has(text, "shut down.")) << text;
        EXPECT_FALSE(Has(text, "records left unsent")) << text;
    }
}

// A chat request from the other member raises a notice in the bottom right corner of the screen; its
// Cancel button refuses the chat (1075), its Agree button accepts it (1074), each sent to the requester.
TEST_F(MeetingProgramTest, AChatRequestNoticeAnswersWithItsButtons) {
    Running program;
    ASSERT_TRUE(StartInMeeting("chat", program));
    // The notice stands 10 to 19 pixels from the right edge and stops a few pixels higher or lower: these
    // points are inside its buttons wherever it stops.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const struct {
        const char* button;
        wxPoint at;
        uint32_t answer;
    } presses[] = {{"Cancel", {screen.width - 64, screen.height - 64}, 1075},
                   {"Agree", {screen.width - 154, screen.height - 64}, 1074}};
    size_t notices = 0;
    for (const auto& press : presses) {
        SCOPED_TRACE(press.button);
        demo_.SendMeeting(confsrv::test::MeetingRecord(1052, 2001, meeting_, 1073, {0}, program.user));
        ++notices;
        ASSERT_TRUE(WaitForText(program.home / "log.txt", [&](const std::string& t) {
            size_t count = 0;
            for (size_t at = t.find("notice shown"); at != std::string::npos;
                 at = t.find("notice shown", at + 1))
                ++count;
            return count == notices;
        }));
        // "notice shown" comes before the notice is mapped and drawn, and a grab of the screen through the
        // toolkit's screen DC shows the notice's place black even once it stands there: the screen is
        // read with import, once the face is drawn where the notice stops and two reads in a row agree
        // (it no longer slides).
        const wxRect corner(screen.width - 300, screen.height - 160, 300, 160);
        wxImage shot, previous;
        NoticeFace face;
        EXPECT_TRUE(WaitUntil([&] {
            previous = shot;
            shot = ImportScreen(
                corner, plat::DataFolder() / (notices == 1 ? "chat-notice.png" : "chat-notice-again.png"));
            face = FindNoticeFace(shot);
            const bool settled =
                previous.IsOk() && std::memcmp(previous.GetData(), shot.GetData(), 300 * 160 * 3) == 0;
            return settled && face.pixels > face.box.width * face.box.height / 2 &&
                   face.box.GetBottom() < 120;
        })) << "the notice is drawn where it stops";
        ASSERT_TRUE(shot.IsOk());
        // The notice as it stops: 260 x 110 (less a border where the toolkit draws one), 10 to 19 pixels
        // from the right edge, its bottom 40 to 44 pixels above the screen's; mostly its face, with the
        // text and both buttons.
        EXPECT_GE(face.box.width, 258) << "the face's width";
        EXPECT_LE(face.box.width, 260) << "the face's width";
        EXPECT_GE(face.box.height, 108) << "the face's height";
        EXPECT_LE(face.box.height, 110) << "the face's height";
        const int rightGap = 300 - 1 - face.box.GetRight(), bottomGap = 160 - 1 - face.box.GetBottom();
        EXPECT_GE(rightGap, 10) << "the notice's right edge";
        EXPECT_LE(rightGap, 20) << "the notice's right edge";
        EXPECT_GE(bottomGap, 40) << "the notice's bottom edge";
        EXPECT_LE(bottomGap, 45) << "the notice's bottom edge";
        EXPECT_GT(face.pixels, face.box.width * face.box.height * 7 / 10) << "the face is drawn, not black";
        int text = 0;
        for (int y = face.box.y; y < face.box.y + face.box.height / 2; ++y)
            for (int x = face.box.x; x <= face.box.GetRight(); ++x) text += IsNoticeText(shot, x, y);
        EXPECT_GT(text, 20) << "the blue request text";
        const wxRect buttons(face.box.x, face.box.GetBottom() - 40, face.box.width, 40);
        EXPECT_GT(DarkPixels(shot, buttons), 20) << "the buttons' labels";
        wxUIActionSimulator sim;
        sim.MouseMove(press.at);
        sim.MouseClick();
        EXPECT_TRUE(server_->Traffic().WaitFor(
            [&](const std::vector<confsrv::TrafficEvent>& events) {
                for (const auto& e : events)
                    if (e.dir == confsrv::TrafficEvent::Dir::kFromClient && e.conn == program.conn &&
                        e.Code() == 1052 && WordAt(e, 20) == press.answer && WordAt(e, 12) == 2001)
                        return true;
                return false;
            },
            5s))
            << "the answer reached the server";
    }
    // Each press answered once: no refusal followed the acceptance.
    int refusals = 0;
    for (const auto& e : server_->Traffic().Snapshot())
        refusals += e.dir == confsrv::TrafficEvent::Dir::kFromClient && e.conn == program.conn &&
                    e.Code() == 1052 && WordAt(e, 20) == 1075;
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(Stop(program));
}

}  // namespace
