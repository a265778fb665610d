// The viewer launcher: "viewer /shared /myid N /otherid M host:port". Connects to the conference server
// as the viewing end of the share with user M, then starts gvncviewer on a local port that carries the
// sharer's RFB stream, and copies bytes until either side closes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ViewerRelay.h"
#include "sys/Process.h"

namespace {

bool ParseId(const char* text, uint32_t& id) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v > 0xFFFFFFFFul) return false;
    id = uint32_t(v);
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: viewer /shared /myid N /otherid M host:port\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t myId = 0, otherId = 0;
    bool haveMy = false, haveOther = false;
    std::string host;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "/shared") continue;
        if (arg == "/myid" && i + 1 < argc) {
            haveMy = ParseId(argv[++i], myId);
        } else if (arg == "/otherid" && i + 1 < argc) {
            haveOther = ParseId(argv[++i], otherId);
        } else if (!SplitHostPort(arg, host, port)) {
            return Usage();
        }
    }
    if (!haveMy || !haveOther || host.empty()) return Usage();

    ViewerRelay relay;
    std::string error;
    if (!relay.Open(host, port, myId, otherId, -1, 60000, &error)) {
        std::fprintf(stderr, "viewer: %s\n", error.c_str());
        return 1;
    }
    // The viewer program gets its arguments as a vector: nothing of them passes through a shell.
    const std::string target = "127.0.0.1:" + std::to_string(relay.LocalPort() - ViewerRelay::kDisplayBase);
    const plat::SpawnResult viewer = plat::SpawnProcess({"gvncviewer", target});
    if (!viewer.ok()) {
        std::fprintf(stderr, "viewer: cannot start gvncviewer\n");
        return 1;
    }
    const bool served = relay.Run(60000);
    // The share is over (or never came): the viewer window goes with it, and is reaped.
    plat::EndProcess(viewer.pid, 3000);
    return served ? 0 : 1;
}
