// ilbc-tool: round trip through the storage format and refusal of bad files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SpeechFixture.h"

namespace {

// Drives the ilbc-tool program as a separate process and judges it by its exit status, its stderr
// text and the files it leaves in the scratch directory. One test encodes raw 16-bit PCM and
// decodes the result, checking the sizes and the header; the other feeds it bad input. The tests
// share that directory, and each run overwrites stderr.txt, so its text has to be read before the
// next run.
std::string Dir() {
    return speechtest::ScratchDir();
}

void Write(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the tool is started.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Tool(const std::string& args) {
    const std::string cmd = std::string(ILBC_TOOL) + " " + args + " 2>" + Dir() + "/stderr.txt";
    const int rc = std::system(cmd.c_str());
    // -1 stands for a command that did not exit normally, so it can't pass for status 0.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST(IlbcTool, EncodesAndDecodesTheStorageFormat) {
    // 2.5 blocks of a tone: the last block is completed with silence.
    std::string pcm;
    for (int i = 0; i < 400; ++i) {
        // The sign flips every 20 samples: 0 to 19 are -8000, 20 to 39 are 8000.
        const short s = short(8000 * ((i / 20) % 2 ? 1 : -1));
        pcm.push_back(char(s & 0xff));
        pcm.push_back(char((s >> 8) & 0xff));
    }
    Write(Dir() + "/in.raw", pcm);
    ASSERT_EQ(Tool("encode " + Dir() + "/in.raw " + Dir() + "/out.lbc"), 0);
    const std::string lbc = Read(Dir() + "/out.lbc");
    // 400 samples fill three blocks of 160, each coded to 38 bytes after the 9-byte header: 123
    // bytes.
    ASSERT_EQ(lbc.size(), 9u + 3 * 38);
    EXPECT_EQ(lbc.substr(0, 9), "#!iLBC20\n");
    ASSERT_EQ(Tool("decode " + Dir() + "/out.lbc " + Dir() + "/back.raw"), 0);
    const std::string back = Read(Dir() + "/back.raw");
    ASSERT_EQ(back.size(), 3u * 160 * 2);
    long long energy = 0;
    for (size_t i = 0; i + 1 < back.size(); i += 2) {
        const short s = short(uint8_t(back[i]) | (uint8_t(back[i + 1]) << 8));
        energy += (long long)s * s;
    }
    // The codec is lossy, so samples aren't compared; this only rules out pure silence.
    EXPECT_GT(energy, 0);
}

TEST(IlbcTool, RefusesBadFilesWithAMessage) {
    Write(Dir() + "/odd.raw", std::string(321, '\0'));
    Write(Dir() + "/noheader.lbc", std::string(38, '\0'));
    // One byte less than a whole 38-byte block.
    Write(Dir() + "/short.lbc", "#!iLBC20\n" + std::string(37, '\0'));
    Write(Dir() + "/thirty.lbc", "#!iLBC30\n" + std::string(50, '\0'));
    const std::string cases[] = {
        "encode " + Dir() + "/odd.raw " + Dir() + "/x.lbc",
        "encode " + Dir() + "/missing.raw " + Dir() + "/x.lbc",
        "decode " + Dir() + "/noheader.lbc " + Dir() + "/x.raw",
        "decode " + Dir() + "/short.lbc " + Dir() + "/x.raw",
        "decode " + Dir() + "/thirty.lbc " + Dir() + "/x.raw",
        "transcode a b",
        "decode",
    };
    for (const auto& args : cases) {
        EXPECT_NE(Tool(args), 0) << args;
        EXPECT_NE(Read(Dir() + "/stderr.txt").find("ilbc-tool: "), std::string::npos) << args;
    }
}
