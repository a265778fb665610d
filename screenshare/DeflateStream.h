#pragma once
// One zlib deflate stream of a viewer connection: made on first use and kept as long as the connection,
// because the viewer's inflate state follows it; every chunk ends on a sync flush so the viewer can
// inflate it at once.
#include <zlib.h>

#include <cstddef>
#include <cstdint>

class DeflateStream {
public:
    enum class Result {
        Done,        // the whole input went out, `produced` bytes of output
        NotStarted,  // nothing was consumed or emitted (stream could not be made, output too small):
                     // the data may still be sent in another form
        Broken,      // the stream took input or emitted bytes that did not all come out: the viewer's
                     // decoder can no longer follow
    };

    explicit DeflateStream(const char* module) : module_(module) {}
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    // Output room one chunk of `length` input bytes may need: zlib's own bound for these stream
    // parameters plus room for the flush markers.
    static size_t Room(size_t length);

    // Compresses `length` bytes into `out` (capacity `room`) with a sync flush. A new stream starts at
    // `level` and `strategy`; an existing one switches to them first when `follow` is set (the bytes that
    // switch emits belong to this chunk), and otherwise keeps the level it was made with.
    Result Compress(const uint8_t* in, size_t length, uint8_t* out, size_t room, int level, int strategy,
                    bool follow, size_t& produced);

    bool Created() const { return created_; }
    int Level() const { return level_; }

private:
    const char* module_;
    z_stream stream_{};
    bool created_ = false;
    bool broken_ = false;
    int level_ = 0;
    int strategy_ = Z_DEFAULT_STRATEGY;
};
