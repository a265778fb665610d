/*
 * Checks the listing of cameras against a folder of plain files in place of /dev. One test passes
 * a fake capability query, so no camera is needed; the other leaves that argument out and gets the
 * default query. PARLEVO_CAMERA decides whether a virtual camera is listed, so the tests set or
 * clear it first, and TearDown puts back the value "virtual".
 */
#include "video/VideoDevices.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "sys/Paths.h"

namespace {

namespace fs = std::filesystem;

// A device folder of plain files, with answers of a fake VIDIOC_QUERYCAP per node name.
class VideoDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = plat::DataFolder() / "dev";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { ::setenv("PARLEVO_CAMERA", "virtual", 1); }
    void Node(const std::string& name) { std::ofstream(dir_ / name) << ""; }
    // The map is captured by value, so the returned query does not depend on the argument's
    // lifetime. A name without an entry acts as a node whose query fails.
    plat::VideoNodeQuery Fake(std::map<std::string, plat::VideoNodeCaps> answers) {
        return [answers](const fs::path& node) -> std::optional<plat::VideoNodeCaps> {
            auto it = answers.find(node.filename().string());
            if (it == answers.end()) return std::nullopt;
            return it->second;
        };
    }
    fs::path dir_;
};

TEST_F(VideoDevicesTest, ListsCaptureNodesInNumberOrder) {
    ::unsetenv("PARLEVO_CAMERA");
    // Names without a plain number after "video" must be dropped, even videox and media0, for
    // which the fake query has an answer.
    for (const char* n :
         {"video10", "video0", "video1", "video2", "video3", "video", "videox", "video1a", "media0"})
        Node(n);
    auto query = Fake({
        {"video0", {"Cam A", V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING}},
        {"video1", {"Encoder out", V4L2_CAP_VIDEO_OUTPUT}},  // cannot capture
        // video2 cannot be queried
        {"video3", {"", V4L2_CAP_VIDEO_CAPTURE}},
        {"video10", {"Cam C", V4L2_CAP_VIDEO_CAPTURE_MPLANE}},
        {"videox", {"not a node", V4L2_CAP_VIDEO_CAPTURE}},
        {"media0", {"not a node", V4L2_CAP_VIDEO_CAPTURE}},
    });
    auto names = plat::ListVideoCaptureDevices(dir_, query);
    ASSERT_TRUE(names);
    // Sorting by text would put video10 before video3. The empty name stays as an entry, since
    // video3 can capture.
    EXPECT_EQ(*names, (std::vector<std::string>{"Cam A", "", "Cam C"}));

    ::setenv("PARLEVO_CAMERA", "virtual", 1);
    names = plat::ListVideoCaptureDevices(dir_, query);
    ASSERT_TRUE(names);
    // The virtual camera comes ahead of the real nodes.
    EXPECT_EQ(*names, (std::vector<std::string>{plat::kVirtualCameraName, "Cam A", "", "Cam C"}));
}

TEST_F(VideoDevicesTest, NoDevicesAndUnreadableFolders) {
    ::unsetenv("PARLEVO_CAMERA");
    auto names = plat::ListVideoCaptureDevices(dir_);
    ASSERT_TRUE(names);
    // An empty list means that the folder was read and held no camera; a missing folder, as at the
    // end of this test, gives no list at all.
    EXPECT_TRUE(names->empty());
    // A node that is not a V4L2 device (here a plain file) does not answer the capability query.
    Node("video0");
    EXPECT_FALSE(plat::QueryV4l2Node(dir_ / "video0"));
    names = plat::ListVideoCaptureDevices(dir_);
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->empty());
    EXPECT_FALSE(plat::QueryV4l2Node(dir_ / "missing"));
    EXPECT_FALSE(plat::ListVideoCaptureDevices(dir_ / "missing"));
}

}  // namespace
