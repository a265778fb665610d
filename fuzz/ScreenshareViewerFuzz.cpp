// Arbitrary bytes from a relayed viewer into the server's message loop, after a valid handshake: the
// server must answer or end the connection, never crash or hang.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "MemoryDesktop.h"
#include "scrServer.h"

namespace {

struct Harness {
    scrServer server;
    ScrSocket listener;
    Harness() {
        server.SetDesktopFactory([](scrServer* s) {
            auto desktop = std::make_shared<MemoryDesktop>(61, 37);
            for (size_t i = 0; i < desktop->Image().size(); ++i) desktop->Image()[i] = uint8_t(i * 13 / 7);
            desktop->onWake = [s] { s->PushUpdate(); };
            return desktop;
        });
        if (!listener.CreateSocket() || !listener.Bind(0, true, false) || !listener.Listen()) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One server and listener take all inputs in turn; the object is not deleted, so its
    // destructor does not run at exit.
    static Harness* harness = new Harness;
    int peer = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(harness->listener.LocalPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connection completes in the listener's queue before Accept is called, so one thread can
    // play both sides.
    if (connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    harness->server.AddClient(harness->listener.Accept(), true, true);

    // The 12-byte version message and one byte of 1 go ahead of the input.
    std::vector<uint8_t> stream = {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '3', '\n', 1};
    stream.insert(stream.end(), data, data + size);
    // Write and read at once, so that neither side waits for the other.
    size_t written = 0;
    bool readOpen = true;
    std::vector<uint8_t> sink(65536);
    while (readOpen) {
        if (written < stream.size()) {
            ssize_t n =
                send(peer, stream.data() + written, stream.size() - written, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) written += size_t(n);
            // After a real send error the rest counts as written, so the loop goes on to shut down
            // and drain instead of retrying. The shutdown ends the server's input while its
            // answers can still be read.
            if (n < 0 && errno != EAGAIN) written = stream.size();
            if (written == stream.size()) shutdown(peer, SHUT_WR);
        }
        // While bytes remain to be sent the read must not wait; after that it blocks until the
        // server answers or closes.
        ssize_t got = recv(peer, sink.data(), sink.size(), written < stream.size() ? MSG_DONTWAIT : 0);
        if (got == 0 || (got < 0 && errno != EAGAIN)) readOpen = false;
    }
    close(peer);
    // The viewer's threads must have ended before the next input uses the same server; ten seconds
    // without that counts as a hang.
    if (!harness->server.AwaitViewerThreadsEnded(std::chrono::seconds(10))) std::abort();
    return 0;
}
