/*
 * Checks how a DirectX version is parsed and looked up in a registry store, and how video nodes in
 * a folder become camera names. The camera tests run on plain files in a scratch folder, with a
 * query callback supplying the capabilities where names matter. They share process-wide state, the
 * PARLEVO_CAMERA variable and the system code page, so TearDown sets the variable to "virtual"
 * again and the last test puts the code page back.
 */
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/CodePageInfo.h"
#include "base/DirectXVersion.h"
#include "base/EnumVideoDevices.h"
#include "sys/Paths.h"
#include "sys/RegistryStore.h"

namespace {

namespace fs = std::filesystem;

TEST(DirectXVersion, SecondNumberOfTheVersionText) {
    // The number between the first and second dot is read as decimal, so "08" gives 8 despite its
    // leading zero. A missing or non-numeric second part gives 0.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"4.08.01.0881", 8}, {"4.09.00.0904", 9}, {"4.07", 7}, {"4.", 0}, {"4", 0}, {"", 0},
                 {"x.12.y", 12},      {"4.x", 0}};
    for (const Case& c : cases) EXPECT_EQ(ParseDirectXVersion(c.text), c.expected) << c.text;
}

TEST(DirectXVersion, ReadFromTheRegistryStore) {
    // A fresh user's store holds the version of the drawing layer, above the main window's warning.
    EXPECT_EQ(GetDirectXVersion(), 9);

    fs::path file = plat::DataFolder() / "dx.reg";
    // One store is built up step by step, so each expectation depends on the writes above it.
    plat::RegistryStore store(file);
    EXPECT_EQ(GetDirectXVersion(store), 0);  // no key
    store.CreateKey("SOFTWARE\\Microsoft\\DirectX");
    EXPECT_EQ(GetDirectXVersion(store), 0);  // no value
    store.SetInt("SOFTWARE\\Microsoft\\DirectX", "Version", 9);
    EXPECT_EQ(GetDirectXVersion(store), 0);  // not a text
    store.SetText("SOFTWARE\\Microsoft\\DirectX", "Version", "4.08.01.0881");
    EXPECT_EQ(GetDirectXVersion(store), 8);
    // "4.09." plus 60 zeros is 65 characters, so the result is 0 rather than 9.
    store.SetText("SOFTWARE\\Microsoft\\DirectX", "Version", "4.09." + std::string(60, '0'));
    EXPECT_EQ(GetDirectXVersion(store), 0);  // longer than the 64 bytes read
}

class EnumVideoDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = plat::DataFolder() / "dev";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The '#' filler lets a test tell a slot that was never written from one holding an empty
        // name.
        std::memset(names_, '#', sizeof names_);
    }
    void TearDown() override { ::setenv("PARLEVO_CAMERA", "virtual", 1); }
    fs::path dir_;
    char names_[4][256];
};

TEST_F(EnumVideoDevicesTest, NoDevicesAndTheVirtualCamera) {
    int count = -1;
    ::unsetenv("PARLEVO_CAMERA");
    ASSERT_TRUE(EnumVideoDevices(names_, 4, &count, dir_));
    EXPECT_EQ(count, 0);

    ::setenv("PARLEVO_CAMERA", "virtual", 1);
    ASSERT_TRUE(EnumVideoDevices(names_, 4, &count, dir_));
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(names_[0], "Parlevo Virtual Camera");
    // With no slots the call still succeeds, and the virtual camera is not counted.
    ASSERT_TRUE(EnumVideoDevices(names_, 0, &count, dir_));
    EXPECT_EQ(count, 0);

    // The 7 is a marker: a failed call must leave the caller's count as it was.
    count = 7;
    EXPECT_FALSE(EnumVideoDevices(names_, 4, &count, dir_ / "missing"));
    EXPECT_EQ(count, 7);
    EXPECT_FALSE(EnumVideoDevices(names_, 4, nullptr, dir_));
    EXPECT_FALSE(EnumVideoDevices(nullptr, 4, &count, dir_));
}

TEST_F(EnumVideoDevicesTest, NamesInTheSystemCodePageAtMostSlots) {
    ::unsetenv("PARLEVO_CAMERA");
    for (int i = 0; i < 6; ++i) std::ofstream(dir_ / ("video" + std::to_string(i))) << "";
    // clang-format off
    std::map<std::string, plat::VideoNodeCaps> caps = {
        {"video0", {"USB 摄像头", V4L2_CAP_VIDEO_CAPTURE}}, {"video1", {"", V4L2_CAP_VIDEO_CAPTURE}},
        {"video2", {"카메라", V4L2_CAP_VIDEO_CAPTURE}},  // no Hangul in 936
        {"video3", {"Metadata", V4L2_CAP_META_CAPTURE}},    {"video4", {"Fourth", V4L2_CAP_VIDEO_CAPTURE}},
        {"video5", {"Fifth", V4L2_CAP_VIDEO_CAPTURE}},
    };
    // clang-format on
    auto query = [&](const fs::path& node) -> std::optional<plat::VideoNodeCaps> {
        // at() throws for a node missing from the map, so every file created above needs an entry.
        return caps.at(node.filename().string());
    };
    const int saved = CodePageInfo::Instance().SystemCodePage();
    ASSERT_TRUE(CodePageInfo::Instance().SetSystemCodePage(936));
    int count = 0;
    ASSERT_TRUE(EnumVideoDevices(names_, 3, &count, dir_, query));
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(names_[0], "USB \xc9\xe3\xcf\xf1\xcd\xb7");
    // An empty name and one that code page 936 cannot hold both get the same fallback text.
    EXPECT_STREQ(names_[1], "Video Capture Driver");
    EXPECT_STREQ(names_[2], "Video Capture Driver");
    EXPECT_EQ(names_[3][0], '#');  // the slot past the last was not touched
    // video3 only captures metadata and takes no slot, so video4 lands in slot 3 and video5 finds
    // no room.
    ASSERT_TRUE(EnumVideoDevices(names_, 4, &count, dir_, query));
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(names_[3], "Fourth");
    CodePageInfo::Instance().SetSystemCodePage(saved);
}

}  // namespace
