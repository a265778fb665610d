/*
 * Loads the built shared library with dlopen, gets a camera object from its exported factory and
 * drives it only through ISerialPort. Settings go in through an ini file in the data folder, and
 * the frames come out on a pseudo-terminal whose master end the tests read. A test first sets the
 * folder and selects a protocol, since until then the forwarded operations fail. Bytes stay queued
 * on the line in the order sent, so reading an expected frame also shows that nothing unexpected
 * went out before it.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "CameraTestSupport.h"
#include "PtyPort.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The deliverable itself, loaded as the program loads it.
class TiltrakLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the
        // load instead of a later call.
        library_ = ::dlopen(TILTRAK_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << ::dlerror();
        auto create = reinterpret_cast<CreateSerialPortFn>(::dlsym(library_, "CreateSerialPort"));
        ASSERT_NE(create, nullptr);
        camera_ = create();
        ASSERT_NE(camera_, nullptr);
        // The trailing slash matters: the file name is appended to this text as it stands.
        folder_ = plat::DataFolder().string() + "/";
        WriteIni("");
    }
    // Runs even when an assertion in SetUp stopped early, hence the null checks. Release must come
    // before dlclose, because the object's code lives in the library being unloaded.
    void TearDown() override {
        if (camera_) camera_->Release();
        if (library_) ::dlclose(library_);
    }
    // True does not prove that a protocol was made: an unknown name also answers true, and only a
    // following operation shows the difference.
    bool Select(const char* name) {
        return camera_->SetConfigDir(folder_.c_str()) && camera_->SelectProtocol(name);
    }
    std::vector<std::string> List(int& count) {
        char names[ISerialPort::kMaxProtocols][ISerialPort::kNameSize];
        // A value no listing can give, so a count that was left unwritten shows up.
        count = -1;
        EXPECT_TRUE(camera_->ListProtocols(names, &count));
        std::vector<std::string> out;
        // The second condition keeps a wrong, too large count from reading past the array.
        for (int i = 0; i < count && i < ISerialPort::kMaxProtocols; ++i) out.emplace_back(names[i]);
        return out;
    }

    void* library_ = nullptr;
    ISerialPort* camera_ = nullptr;
    std::string folder_;
    // Built before SetUp and destroyed after TearDown, so the COM 1 variable is set for the
    // camera's whole life.
    PtyPort pty_;
};

TEST_F(TiltrakLibraryTest, WithoutAProtocolEveryForwardedOperationFailsAndSendsNothing) {
    char names[1][ISerialPort::kNameSize];
    int count = 0, baud = 0;
    EXPECT_FALSE(camera_->SetComPort(1));
    EXPECT_FALSE(camera_->SetBaudRate(9600));
    EXPECT_FALSE(camera_->GetBaudRate(&baud));
    EXPECT_FALSE(camera_->GetDevices(names, &count));
    EXPECT_FALSE(camera_->SetAddress(1));
    EXPECT_FALSE(camera_->PanLeftStart());
    EXPECT_FALSE(camera_->TiltDownStop());
    EXPECT_FALSE(camera_->SavePreset(1));
    EXPECT_FALSE(camera_->RecallPreset(1));
    EXPECT_FALSE(camera_->AuxCommand(1));
    EXPECT_FALSE(camera_->FocusStart(1));
    EXPECT_FALSE(camera_->IrisStop(1));
    EXPECT_FALSE(camera_->ZoomStop(1));
    EXPECT_FALSE(camera_->AuxSwitch1(1));
    EXPECT_FALSE(camera_->AuxSwitch2(1));
    EXPECT_FALSE(camera_->AuxSwitch3(1));
    // Names in other letter case, unknown names and null select nothing.
    EXPECT_TRUE(Select("pelco-d"));
    EXPECT_TRUE(Select("VISCA"));
    EXPECT_TRUE(camera_->SelectProtocol(nullptr));
    // Still fails although the three selections above answered true, so none of them created a
    // protocol object.
    EXPECT_FALSE(camera_->PanLeftStop());
    EXPECT_FALSE(camera_->SetConfigDir(nullptr));
    ASSERT_TRUE(Select("PELCO-D"));
    ASSERT_TRUE(camera_->PanLeftStop());
    EXPECT_EQ(pty_.Read(7), Hex("FF 01 00 00 00 00 01"));  // the first bytes on the line
}

// The ini holds no sections here, so baud rates and addresses are the defaults. The expected
// checks can be worked out by hand: for PELCOP, A0 xor 01 xor AF gives the last byte, 0E.
TEST_F(TiltrakLibraryTest, EachRegisteredNameMakesItsProtocol) {
    struct Case {
        const char* name;
        int baud;
        Bytes tiltUpStop;
        // clang-format off
    } cases[] = {
        {"PELCO-D", 2400, Hex("FF 01 00 00 00 00 01")},
        {"PELCOP", 2400, Hex("A0 01 00 00 00 00 AF 0E")},
        {"HY", 9600, Hex("05 08 3A 00 A5 01 22 00 00 00")},
        {"HTWY", 9600, Hex("02 30 31 59 30 30 38 30 30 30 30 30 03")},
        {"SYTY", 9600, Hex("FF FF FF FF 00 00 10 00 00 00 01 93 82 EF EE EE")},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Select(c.name));
        int baud = 0;
        ASSERT_TRUE(camera_->GetBaudRate(&baud));
        EXPECT_EQ(baud, c.baud);
        ASSERT_TRUE(camera_->TiltUpStop());
        // Reads just the frame's length; a surplus byte would stay queued and spoil the comparison
        // of the next case.
        EXPECT_EQ(pty_.Read(c.tiltUpStop.size()), c.tiltUpStop);
    }
    ASSERT_TRUE(Select("EVI-D100"));
    int baud = 0;
    ASSERT_TRUE(camera_->GetBaudRate(&baud));
    EXPECT_EQ(baud, 9600);
    // This stop answers true but sends nothing while no move is held. The zoom frame read next
    // would otherwise be preceded by other bytes.
    EXPECT_TRUE(camera_->TiltUpStop());
    ASSERT_TRUE(camera_->ZoomStop(0));
    EXPECT_EQ(pty_.Read(6), Hex("81 01 04 07 00 FF"));

    // The USB camera goes through the outside library beside libtiltrak.so, which finds no camera here.
    ASSERT_TRUE(Select("C-WAM"));
    // An arbitrary marker: the call answers true yet leaves the caller's variable alone.
    baud = 4321;
    EXPECT_TRUE(camera_->GetBaudRate(&baud));
    EXPECT_EQ(baud, 4321);
    EXPECT_FALSE(camera_->PanLeftStart());
    EXPECT_TRUE(camera_->PanLeftStop());
    char names[ISerialPort::kMaxProtocols][ISerialPort::kNameSize];
    int count = -1;
    EXPECT_TRUE(camera_->GetDevices(names, &count));
    EXPECT_EQ(count, 0);
}

TEST_F(TiltrakLibraryTest, SelectingAgainStartsFromDefaultsAndTheFileOfTheNewFolder) {
    WriteIni("[PELCO-D]\nAddress=05\n");
    ASSERT_TRUE(Select("PELCO-D"));
    // Changes only the current object; the 2400 read after the second selection shows that the
    // change went away with it.
    ASSERT_TRUE(camera_->SetBaudRate(9600));
    // Another folder (given without its trailing slash the file name is glued to the folder's name).
    fs::path other = plat::DataFolder() / "otherprotocol.ini";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // protocol is selected again.
    std::ofstream(other) << "[PELCO-D]\nAddress=07\n";
    ASSERT_TRUE(camera_->SetConfigDir((plat::DataFolder() / "other").c_str()));
    ASSERT_TRUE(camera_->PanLeftStop());
    EXPECT_EQ(pty_.Read(7), Hex("FF 05 00 00 00 00 05"));  // the current object keeps its file
    int baud = 0;
    // Selecting the name already in use still builds a new object, which now reads address 07. The
    // last byte of the frame is the sum of those after FF, so it becomes 07 as well.
    ASSERT_TRUE(camera_->SelectProtocol("PELCO-D"));
    ASSERT_TRUE(camera_->GetBaudRate(&baud));
    EXPECT_EQ(baud, 2400);
    ASSERT_TRUE(camera_->PanLeftStop());
    EXPECT_EQ(pty_.Read(7), Hex("FF 07 00 00 00 00 07"));
}

TEST_F(TiltrakLibraryTest, ListProtocolsGivesTheSectionsInFileOrderAndAtMostSixteen) {
    int count = -1;
    EXPECT_TRUE(List(count).empty());  // no folder set
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(camera_->SetConfigDir(folder_.c_str()));
    EXPECT_TRUE(List(count).empty());  // missing file
    EXPECT_EQ(count, 0);

    WriteIni("[PELCO-D]\nAddress=01\n[EVI-D100]\nAddress=1\n");
    EXPECT_EQ(List(count), (std::vector<std::string>{"PELCO-D", "EVI-D100"}));
    EXPECT_EQ(count, 2);

    std::string text;
    for (int i = 0; i < 20; ++i) text += "[S" + std::to_string(i) + "]\n";
    // The long name goes first, making 21 sections. With 16 slots, slot 0 takes the long name and
    // slots 1 to 15 take S0 to S14.
    text = "[" + std::string(300, 'L') + "]\n" + text;
    WriteIni(text);
    // One slot more than the caller is said to have, to see that it stays untouched.
    char names[ISerialPort::kMaxProtocols + 1][ISerialPort::kNameSize];
    std::memset(names, 'G', sizeof names);
    ASSERT_TRUE(camera_->ListProtocols(names, &count));
    EXPECT_EQ(count, ISerialPort::kMaxProtocols);
    // 300 characters are cut to 259 and still terminated; without the terminator the string would
    // run on into the G filling.
    EXPECT_EQ(std::string(names[0]), std::string(259, 'L'));
    EXPECT_STREQ(names[15], "S14");
    for (char c : names[ISerialPort::kMaxProtocols]) ASSERT_EQ(c, 'G');
    EXPECT_FALSE(camera_->ListProtocols(nullptr, &count));
}

// Three threads keep calling while the main thread swaps the object 50 times. The test passes if
// nothing crashes or hangs and the last selection is in force.
TEST_F(TiltrakLibraryTest, CallsFromSeveralThreadsWhileTheProtocolIsReplaced) {
    ::setenv("PARLEVO_COM2", "/nonexistent/tty", 1);
    ASSERT_TRUE(Select("EVI-D100"));
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
        callers.emplace_back([&] {
            // Results are ignored because they depend on which protocol object is current at that
            // moment.
            while (!stop) {
                camera_->SetComPort(2);
                camera_->PanLeftStart();
                camera_->ZoomStart(1);
                camera_->PanLeftStop();
            }
        });
    for (int i = 0; i < 50; ++i) {
        // The last round has i = 49, which is odd, so EVI-D100 is left selected.
        const char* name = i % 2 ? "EVI-D100" : "HY";
        ASSERT_TRUE(camera_->SelectProtocol(name));
    }
    stop = true;
    // Joining comes before the environment is changed again, since changing it while other threads
    // may read it is a data race.
    for (std::thread& t : callers) t.join();
    ::unsetenv("PARLEVO_COM2");
    int baud = 0;
    EXPECT_TRUE(camera_->GetBaudRate(&baud));
    EXPECT_EQ(baud, 9600);
}

}  // namespace
