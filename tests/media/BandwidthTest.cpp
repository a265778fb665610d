// The bandwidth test against the test server's sink, the bit-rate estimate of camera settings, and
// how counts turn into kbit/s.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "BandwidthSink.h"
#include "FluxClient.h"
#include "VideoBitrate.h"
#include "support/WaitUntil.h"

namespace {

TEST(VideoBitrate, EstimatesFromSizeQualityAndFrameRate) {
    struct Case {
        int w, h, quality, rate, kbps;
    };
    const Case cases[] = {
        {320, 240, 4, 15, 450},  {640, 480, 3, 30, 4800}, {320, 240, 5, 15, 350}, {320, 240, 7, 15, 230},
        {320, 240, 10, 15, 120}, {320, 240, 11, 15, 80},  {320, 240, 16, 15, 50}, {320, 240, 20, 15, 50},
        {176, 144, 10, 8, 21},  // 0.33 x 120 x 8 / 15 = 21.12: truncated, computed without integer steps
        {160, 120, 3, 1, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bandwidth::EstimateBitrate(c.w, c.h, c.quality, c.rate), c.kbps)
            << c.w << "x" << c.h << " q" << c.quality << " @" << c.rate;
    EXPECT_EQ(bandwidth::BarPosition(512), 50);
    EXPECT_EQ(bandwidth::BarPosition(4800), 100);
    EXPECT_EQ(bandwidth::BarPosition(-3), 0);
}

TEST(FluxClient, TurnsCountsIntoKilobitsWithoutOverflow) {
    EXPECT_EQ(bandwidth::KbpsOf(1536000, 3000), 4000.0);
    // Loopback moves gigabytes in three seconds: 32-bit counts and products would wrap.
    EXPECT_EQ(bandwidth::KbpsOf(uint64_t{6} << 30, 3000), double((uint64_t{6} << 20) * 1000 / 3000 * 8));
    EXPECT_EQ(bandwidth::KbpsOf(1000, 0), 0.0);
}

TEST(FluxClient, MeasuresWhatTheServerSinkCounted) {
    confsrv::BandwidthSink sink;
    std::string error;
    ASSERT_TRUE(sink.Start(0, &error)) << error;
    double upload = -1, download = -1;
    const auto begin = std::chrono::steady_clock::now();
    bandwidth::RunBandwidthTest(htonl(INADDR_LOOPBACK), sink.Port(), 1000, upload, download);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    EXPECT_EQ(bandwidth::UploadKbps.load(), upload);
    EXPECT_EQ(bandwidth::DownloadKbps.load(), download);
    // The sink reads what was still on its way once the client has gone.
    uint64_t last = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const uint64_t now = sink.Received();
        const bool settled = now == last && now > 0;
        last = now;
        if (!settled) usleep(50000);
        return settled;
    }));
    const double sinkUpload = bandwidth::KbpsOf(sink.Received(), static_cast<uint32_t>(ms.count()));
    const double sinkDownload = bandwidth::KbpsOf(sink.Sent(), static_cast<uint32_t>(ms.count()));
    ASSERT_GT(upload, 0);
    EXPECT_NEAR(upload, sinkUpload, sinkUpload * 0.15) << "sink received " << sink.Received();
    EXPECT_GT(download, 0);
    EXPECT_NEAR(download, sinkDownload, sinkDownload * 0.25) << "sink sent " << sink.Sent();
}

TEST(FluxClient, WithoutAServerBothResultsAreZero) {
    double upload = -1, download = -1;
    bandwidth::RunBandwidthTest(0, bandwidth::kTestPort, 50, upload, download);  // the name did not resolve
    EXPECT_EQ(upload, 0);
    EXPECT_EQ(download, 0);
    // A port where nobody listens.
    confsrv::BandwidthSink gone;
    std::string error;
    ASSERT_TRUE(gone.Start(0, &error)) << error;
    const uint16_t port = gone.Port();
    gone.Stop();
    upload = download = -1;
    bandwidth::RunBandwidthTest(htonl(INADDR_LOOPBACK), port, 50, upload, download);
    EXPECT_EQ(upload, 0);
    EXPECT_EQ(download, 0);
}

TEST(FluxClient, APeerThatStopsReadingDoesNotHoldTheTestForever) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    double upload = -1, download = -1;
    // The connection is accepted by the kernel and never read: the sender blocks once the buffers fill.
    bandwidth::RunBandwidthTest(htonl(INADDR_LOOPBACK), ntohs(address.sin_port), 300, upload, download);
    EXPECT_GT(upload, 0);
    EXPECT_EQ(download, 0);
    ::close(listener);
}

}  // namespace
