// The tool binding over the fake tool libraries: every tool present, each missing in turn, the hand-offs
// and commands, the presentation host and the lecture listener.
#include <gtest/gtest.h>

#include <cstring>

#include "LectureHost.h"
#include "MediaPlayerLibrary.h"
#include "PresentationHost.h"
#include "ToolFakes.h"
#include "com/ComRegistry.h"
#include "meeting/MeetingGlobals.h"
#include "net/SendQueue.h"
#include "protocol/CoreMessages.h"
#include "support/RecordingTarget.h"
#include "sys/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

// The tests link fake libraries into a temporary folder and let ToolBinding load them from there.
// FakeCallLog then shows which calls reached a library, and RecordingSendPort shows what came back
// out to be sent. Leaving a library out of the folder, or naming its creation function in
// PARLEVO_FAKE_FAIL, produces the failure cases. The presentation host and the media player are
// tested over the same fakes, while the lecture listener needs only a recording window or port.
const char* const kLibraries[] = {"foliant", "scribvel", "cobrova", "slidara", "ballotix", "oratel"};

// A folder holding links to the fake libraries, without the one named `missing`, and a private registry.
class ToolFolder {
public:
    // The process id and the missing library's name keep folders of different runs and cases
    // apart; remove_all clears what an earlier run with the same name left behind.
    explicit ToolFolder(const std::string& missing = "") {
        dir_ = fs::temp_directory_path() / ("tools-" + std::to_string(::getpid()) + "-" + missing);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const char* name : kLibraries)
            if (name != missing) {
                const std::string file = std::string("lib") + name + ".so";
                fs::create_symlink(fs::path(FAKE_TOOL_DIR) / file, dir_ / file);
            }
        registry_ = std::make_unique<plat::RegistryStore>(dir_ / "registry");
    }
    // remove_all deletes the links themselves and does not follow them, so the fake libraries stay
    // where they were built.
    ~ToolFolder() { fs::remove_all(dir_); }
    const fs::path& Path() const { return dir_; }
    plat::RegistryStore& Registry() { return *registry_; }

private:
    fs::path dir_;
    std::unique_ptr<plat::RegistryStore> registry_;
};

// An arbitrary window handle that is easy to find again: the fakes log it as 4242 in their
// creation lines.
constexpr plat::ui::Hwnd kMain{4242};

TEST(ToolBinding, EveryToolIsCreatedWithItsCallbackAndEveryHandOffReachesIt) {
    // The log comes first because its constructor names the file the fakes write to; it must be
    // set before CreateTools makes the first call.
    FakeCallLog log;
    ToolFolder folder;
    RecordingSendPort port;
    ToolBinding tools(folder.Path(), port, port);
    tools.CreateTools(kMain, folder.Registry());
    ASSERT_TRUE(tools.DocShareWindow());
    ASSERT_NE(tools.Whiteboard(), nullptr);
    ASSERT_NE(tools.Browser(), nullptr);
    ASSERT_NE(tools.Poll(), nullptr);
    ASSERT_NE(tools.Lecture(), nullptr);
    ASSERT_NE(tools.PresentationFactory(), nullptr);
    for (const char* line : {"CreateDS 4242", "SetDSSendFunc 251730503 1", "CreateEB 4242", "SetEBSendFunc 1",
                             "CreateCobrova 4242", "SetCobrovaSendFunc 1", "CreatePollClient",
                             "Poll.SetSendFunc 1", "COratel.new"})
        EXPECT_TRUE(log.Has(line)) << line;

    // One record is handed over with four different lengths, 4, 3, 2 and 1, so a hand-off that
    // reached the wrong tool would show in the logged length.
    const char record[] = "Lxyz";
    tools.OnWhiteboardData(record, 4);
    tools.OnBrowseData(record, 3);
    tools.OnDocShareData(record, 2);
    tools.OnPollData(record, 1);
    for (const char* line :
         {"OnEBReceive 4 L", "OnCobrovaRecv 3", "OnDSRecv 251730503 2 0", "Poll.OnReceive 1 7"})
        EXPECT_TRUE(log.Has(line)) << line;

    // The meeting is set before the commands because the request for command 1058 carries it: the
    // port records the pair 900 and 7, its user id.
    port.meeting = 900;
    tools.OnShowWhiteboard();
    const uint32_t floor[2] = {6003, 0};
    // The length of 8 is given explicitly because the two words contain zero bytes, at which a
    // plain C string would end.
    EXPECT_EQ(port.floor, std::string(reinterpret_cast<const char*>(floor), 8));
    EXPECT_TRUE(log.Has("ShowEB 5"));
    tools.OnCommand1058();
    ASSERT_EQ(port.request1061.size(), 1u);
    EXPECT_EQ(port.request1061[0], (std::pair<uint32_t, uint32_t>{900, 7}));

    // Destroy is called here, not left to the destructor, so that its calls are in the log before
    // the lines are checked.
    tools.Destroy();
    for (const char* line :
         {"DestroyEB", "ClearCobrova", "DestroyCobrova", "Poll.Close", "Oratel.Destroy", "COratel.delete"})
        EXPECT_TRUE(log.Has(line)) << line;
}

// Each library missing in turn: that tool is left out, its hand-offs do nothing, the rest still work.
class ToolMissing : public ::testing::TestWithParam<std::string> {};

TEST_P(ToolMissing, TheOthersStillWork) {
    FakeCallLog log;
    const std::string missing = GetParam();
    ToolFolder folder(missing);
    RecordingSendPort port;
    ToolBinding tools(folder.Path(), port, port);
    tools.CreateTools(kMain, folder.Registry());
    // Comparing two truth values tests both directions at once: the tool is absent when its
    // library is missing and present in the other five cases.
    EXPECT_EQ(!tools.DocShareWindow(), missing == "foliant");
    EXPECT_EQ(tools.Whiteboard() == nullptr, missing == "scribvel");
    EXPECT_EQ(tools.Browser() == nullptr, missing == "cobrova");
    EXPECT_EQ(tools.Poll() == nullptr, missing == "ballotix");
    EXPECT_EQ(tools.Lecture() == nullptr, missing == "oratel");
    EXPECT_EQ(tools.PresentationFactory() == nullptr, missing == "slidara");

    const char record[] = "Lxyz";
    tools.OnWhiteboardData(record, 4);
    tools.OnBrowseData(record, 4);
    tools.OnDocShareData(record, 4);
    tools.OnPollData(record, 4);
    tools.OnShowWhiteboard();
    // Only the arrival of a call matters here, so the prefix is enough and the logged arguments
    // are ignored.
    EXPECT_EQ(log.HasPrefix("OnEBReceive"), missing != "scribvel");
    EXPECT_EQ(log.HasPrefix("ShowEB"), missing != "scribvel");
    EXPECT_EQ(log.HasPrefix("OnCobrovaRecv"), missing != "cobrova");
    EXPECT_EQ(log.HasPrefix("OnDSRecv"), missing != "foliant");
    EXPECT_EQ(log.HasPrefix("Poll.OnReceive"), missing != "ballotix");
    EXPECT_EQ(port.floor.size(), 8u);  // the floor command goes out whatever the whiteboard
    tools.Destroy();
}

// The names must match those in kLibraries, since ToolFolder skips a library by comparing the
// text; a name not found there would leave nothing out.
INSTANTIATE_TEST_SUITE_P(EachInTurn, ToolMissing,
                         ::testing::Values("foliant", "scribvel", "cobrova", "slidara", "ballotix",
                                           "oratel"));

TEST(ToolBinding, AToolWhoseCreationFailsIsLeftOut) {
    FakeCallLog log;
    ::setenv("PARLEVO_FAKE_FAIL", "CreateDS,CreateEB,CreateCobrova,CreatePollClient", 1);
    ToolFolder folder;
    RecordingSendPort port;
    ToolBinding tools(folder.Path(), port, port);
    // The failure variable belongs to the whole process, so it is set just around this call and
    // cleared before other tests create tools.
    tools.CreateTools(kMain, folder.Registry());
    ::unsetenv("PARLEVO_FAKE_FAIL");
    EXPECT_FALSE(tools.DocShareWindow());
    EXPECT_EQ(tools.Whiteboard(), nullptr);
    EXPECT_EQ(tools.Browser(), nullptr);
    EXPECT_EQ(tools.Poll(), nullptr);
    // A tool that could not be created must not be given a send callback either.
    EXPECT_FALSE(log.HasPrefix("SetDSSendFunc"));
    tools.OnWhiteboardData("L", 1);
    tools.OnDocShareData("L", 1);
    EXPECT_FALSE(log.HasPrefix("OnEBReceive"));
    EXPECT_FALSE(log.HasPrefix("OnDSRecv"));
    tools.Destroy();
}

// The presentation host over the fake presentation and document-sharing libraries.
class PresentationHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        tools_.CreateTools(kMain, folder_.Registry());
        SetToolSendPort(&port_);
    }
    void TearDown() override { tools_.Destroy(); }

    // The host takes its factory and document sharing from tools_, so CreateTools must have run.
    // User 1 has a name of 40 letters, too long for the 32-byte field, and 900 is the only meeting
    // with a name.
    std::unique_ptr<PPTShare> MakeHost() {
        PPTShare::Names names{[](int id) { return id == 1 ? std::string(40, 'n') : std::to_string(id); },
                              [](int id) { return id == 900 ? std::string("Weekly") : std::string(); }};
        return std::make_unique<PPTShare>(kMain, tools_.PresentationFactory(), tools_.DocShare(),
                                          tools_.DocShareWindow(), "/data/CPDown", names);
    }

    // The order of these members matters: tools_ is built from folder_ and port_, and log_ must
    // have named its file before a library is called. Destruction runs the other way round.
    FakeCallLog log_;
    ToolFolder folder_;
    RecordingSendPort port_;
    ToolBinding tools_{folder_.Path(), port_, port_};
};

TEST_F(PresentationHostTest, CreatesTheClientAndServesItsHostCalls) {
    // This is shared by the whole process and may hold another test's meeting; the host reads it
    // while the client is being created.
    CurrentMeetingId = 0;
    auto host = MakeHost();
    ASSERT_NE(host->Presentation(), nullptr);
    ASSERT_NE(host->Events(), nullptr);
    // The client asked for the ids before any meeting: meeting 0, the saved user id.
    EXPECT_TRUE(log_.Has("CreateCPClient 4242 0 7"));
    EXPECT_TRUE(log_.Has("CP.SetDownloadDir /data/CPDown"));

    host->Upload("/tmp/deck.ppt");
    host->Download("deck.ppt", 3);
    EXPECT_TRUE(log_.Has("UpDSFile /tmp/deck.ppt"));
    EXPECT_TRUE(log_.Has("GetDSFile deck.ppt"));

    // Names: never more than 32 bytes with the zero; an unlisted meeting gives the empty text.
    char out[48];
    // The filler shows how far the host writes: 40 letters are cut to 31, the zero lands at index
    // 31, and index 32 must still hold '#'.
    std::memset(out, '#', sizeof out);
    host->GetUserName(1, out);
    EXPECT_EQ(std::string(out), std::string(31, 'n'));
    EXPECT_EQ(out[32], '#');
    host->GetMeetingName(900, out);
    EXPECT_STREQ(out, "Weekly");
    host->GetMeetingName(901, out);
    EXPECT_STREQ(out, "");

    // Its packets go out as sub-type 15 in a meeting only.
    host->Presentation()->AnnouncePresenter();
    EXPECT_TRUE(port_.sent.empty());
    port_.meeting = 900;
    host->Presentation()->AnnouncePresenter();
    ASSERT_EQ(port_.sent.size(), 1u);
    EXPECT_EQ(port_.sent[0].subType, 15u);
    EXPECT_EQ(port_.sent[0].bytes.size(), 16u);

    // Transfer events of document sharing reach the presentation client.
    host->DocShareListener()->OnTransferIdChanged(3, 4);
    EXPECT_TRUE(log_.Has("CP.OnEvent 2 2 1"));
    // An empty list comes with a null pointer; there is nothing to compare, the call just has to
    // return.
    host->DocShareListener()->OnDocumentList(0, nullptr, 0);
}

TEST_F(PresentationHostTest, AFailedClientLeavesThePresentationOut) {
    ::setenv("PARLEVO_FAKE_FAIL", "CreateCPClient", 1);
    // The client is created inside the host's constructor, so the failure has to be switched on
    // around this call.
    auto host = MakeHost();
    ::unsetenv("PARLEVO_FAKE_FAIL");
    EXPECT_EQ(host->Presentation(), nullptr);
    EXPECT_EQ(host->Events(), nullptr);
    EXPECT_FALSE(log_.HasPrefix("CP.SetDownloadDir"));
    host->DocShareListener()->OnTransferIdChanged(3, 4);  // nothing to forward to
    EXPECT_FALSE(log_.HasPrefix("CP.OnEvent"));
}

TEST(LectureListener, EachLectureBringsItsPageForwardOnceAndEndGivesTheWindowBack) {
    plat::ui::RecordingTarget main;
    int ended = 0;
    COratelListen listener(main.Handle(), [&] { ++ended; });
    // Two rounds show that OnStop readies the listener for the next lecture: four OnBeginDraw
    // calls yield two messages, one for each lecture.
    for (int lecture = 0; lecture < 2; ++lecture) {
        listener.OnBeginDraw(1);
        listener.OnBeginDraw(0);
        listener.OnStop();
    }
    auto posts = main.RecordsOf(WM_SHOWADDONPAGE);
    ASSERT_EQ(posts.size(), 2u);
    for (const auto& p : posts) {
        EXPECT_EQ(p.wParam, 6012u);
        EXPECT_FALSE(p.sent);
    }
    EXPECT_EQ(listener.EndLecture(), plat::com::S_OK);
    EXPECT_EQ(ended, 1);

    // Starting from a non-null pointer proves that a refused QueryInterface clears it, as COM
    // requires.
    void* out = &listener;
    EXPECT_EQ(listener.QueryInterface(plat::com::IID_IClassFactory, &out), plat::com::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(listener.QueryInterface(IID_IOratelListen, &out), plat::com::S_OK);
    EXPECT_EQ(out, static_cast<IOratelListen*>(&listener));
}

TEST(LectureListener, SendsLectureRecordsInAMeetingAndReportsTheQueue) {
    RecordingSendPort port;
    SetToolSendPort(&port);
    COratelListen listener({}, {});
    // The port's meeting is still 0, so this record is dropped; its different text shows below
    // which of the two got through.
    listener.Send("abc", 3);
    port.meeting = 900;
    listener.Send("abcd", 4);
    SetToolSendPort(nullptr);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].subType, 19u);
    EXPECT_EQ(port.sent[0].bytes, "abcd");
    SendQueueBytes = 5000;
    EXPECT_EQ(listener.GetBufferSize(), 5000);
    // The counter is shared by the whole process and goes back to 0 for the tests that follow.
    SendQueueBytes = 0;
}

}  // namespace

namespace {

// Counts the starts and stops a player reports; the other callbacks are empty because the
// interface demands them and the test does not look at them.
class CountingListener final : public IFileSourceListener {
public:
    void OnStart(const char*, int, int, int) override { ++starts; }
    void OnPause() override {}
    void OnStop() override { ++stops; }
    void OnAudio(const uint8_t*) override {}
    void OnVideo(const uint8_t*) override {}
    void ShowQualityDialog() override {}
    int starts = 0, stops = 0;
};

TEST(MediaPlayerLibrary, OpensThePlayerBesideTheProgramOrDoesNothing) {
    FakeCallLog log;
    const fs::path dir = fs::temp_directory_path() / ("player-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    CountingListener listener;

    MediaPlayerLibrary absent(dir);
    // This first try matters for the end of the test: it fixes the answer of absent before the
    // library is linked into the folder.
    EXPECT_FALSE(absent.Play(&listener));
    // A library without the entry point counts as missing too.
    fs::create_directories(dir / "wrong");
    // The document-sharing fake under the player's file name opens as a library, so the failure
    // comes from the entry point and not from the file.
    fs::create_symlink(fs::path(FAKE_TOOL_DIR) / "libfoliant.so", dir / "wrong" / "libvidarro.so");
    MediaPlayerLibrary wrong(dir / "wrong");
    EXPECT_FALSE(wrong.Play(&listener));
    EXPECT_EQ(listener.starts, 0);

    fs::create_symlink(fs::path(FAKE_TOOL_DIR) / "libvidarro.so", dir / "libvidarro.so");
    MediaPlayerLibrary player(dir);
    EXPECT_TRUE(player.Play(&listener));
    EXPECT_TRUE(player.Play(&listener));  // every call opens a new player
    EXPECT_EQ(listener.starts, 2);
    EXPECT_EQ(listener.stops, 2);
    // The first answer sticks: a library that appears later is not looked for again.
    EXPECT_FALSE(absent.Play(&listener));
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(ToolBinding, LectureLibraryBesideTheProgramReplacesARegistrationThatDoesNotOpen) {
    FakeCallLog log;
    ToolFolder folder;
    // The registration names a file that does not exist in the folder, so opening it must fail and
    // the binding has to fall back on its own folder.
    ASSERT_TRUE(folder.Registry().SetText(plat::com::ServerKey(CLSID_Oratel), "",
                                          (folder.Path() / "gone.so").string()));
    RecordingSendPort port;
    ToolBinding tools(folder.Path(), port, port);
    tools.CreateTools(kMain, folder.Registry());
    EXPECT_NE(tools.Lecture(), nullptr);
    // The working path is also written back to the registry, replacing the dead entry.
    EXPECT_EQ(folder.Registry().GetText(plat::com::ServerKey(CLSID_Oratel), ""),
              (folder.Path() / "liboratel.so").string());
    tools.Destroy();
}

}  // namespace
