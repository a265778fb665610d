// parlevo-confserver: the test conference server as a program, for demos and manual runs.
//   parlevo-confserver --users FILE [--port N] [--udp-port N] [--flux-port N] [--lobby NAME] [--verbose]
// With --lobby, a meeting of that name stands from the start and every user who logs in enters it.
// Prints the bound ports on one line and serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BandwidthSink.h"
#include "ConfServer.h"
#include "UsersFile.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: parlevo-confserver --users FILE [--port N] [--udp-port N] [--flux-port N] [--lobby NAME] "
        "[--verbose]\n");
    return 2;
}

bool ParsePort(const char* text, uint16_t* port) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (!*text || *end || value > 65535) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    confsrv::ServerOptions options;
    std::string usersPath;
    // The bandwidth-test sink: on the port the program talks to (2055) unless another is given.
    uint16_t fluxPort = 2055;
    bool withFlux = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--users" && hasValue) {
            usersPath = argv[++i];
        } else if (arg == "--port" && hasValue) {
            if (!ParsePort(argv[++i], &options.tcpPort)) return Usage();
        } else if (arg == "--udp-port" && hasValue) {
            if (!ParsePort(argv[++i], &options.udpPort)) return Usage();
        } else if (arg == "--lobby" && hasValue) {
            options.engine.lobby = argv[++i];
        } else if (arg == "--flux-port" && hasValue) {
            if (!ParsePort(argv[++i], &fluxPort)) return Usage();
            withFlux = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            return Usage();
        }
    }
    if (usersPath.empty()) return Usage();
    std::string error;
    if (!confsrv::UsersFile::Load(usersPath, &options.users, &error)) {
        std::fprintf(stderr, "parlevo-confserver: %s\n", error.c_str());
        return 1;
    }

    // Block the stop signals before the server thread starts, so that only sigwait sees them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    confsrv::ConfServer server(std::move(options));
    if (!server.Start(&error)) {
        std::fprintf(stderr, "parlevo-confserver: %s\n", error.c_str());
        return 1;
    }
    confsrv::BandwidthSink sink;
    if (withFlux && !sink.Start(fluxPort, &error)) {
        std::fprintf(stderr, "parlevo-confserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("tcp_port:%u udp_port:%u\n", server.TcpPort(), server.UdpPort());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}
