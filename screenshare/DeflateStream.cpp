/*
 * Feeds successive chunks through one zlib deflate state, so the output for a chunk can refer back
 * to data of earlier ones. Callers size the buffer with Room and hand that capacity to Compress,
 * which turns down a smaller one before it touches the stream. The first successful Compress
 * creates the stream and later calls continue it. Once a chunk ends half done, broken_ makes each
 * later call answer Broken.
 */
#include "DeflateStream.h"

#include "ServerLog.h"

namespace {

constexpr int kWindowBits = 15;
constexpr int kMemLevel = 9;
constexpr size_t kFlushRoom = 16;

}  // namespace

DeflateStream::~DeflateStream() {
    if (created_) deflateEnd(&stream_);
}

size_t DeflateStream::Room(size_t length) {
    // deflateBound depends on the window and memory parameters only, so one idle stream made with them
    // answers for all.
    struct Reference {
        z_stream stream{};
        bool ok = false;
        Reference() {
            ok = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kWindowBits, kMemLevel,
                              Z_DEFAULT_STRATEGY) == Z_OK;
        }
        ~Reference() {
            if (ok) deflateEnd(&stream);
        }
    };
    static Reference reference;
    // If the reference could not be made, a looser estimate stands in: 700 bytes give 700 + 100 +
    // 64 = 864, before the flush room.
    const uLong bound = reference.ok ? deflateBound(&reference.stream, uLong(length))
                                     : uLong(length + length / 7 + 64);  // above every zlib bound
    return size_t(bound) + kFlushRoom;
}

DeflateStream::Result DeflateStream::Compress(const uint8_t* in, size_t length, uint8_t* out, size_t room,
                                              int level, int strategy, bool follow, size_t& produced) {
    produced = 0;
    if (broken_) return Result::Broken;
    if (room < Room(length)) return Result::NotStarted;
    if (!created_) {
        SCR_LOG(9, module_, "calling deflateInit2 with zlib level:%d", level);
        stream_ = z_stream{};
        const int err = deflateInit2(&stream_, level, Z_DEFLATED, kWindowBits, kMemLevel, strategy);
        if (err != Z_OK) {
            SCR_LOG(9, module_, "deflateInit2 returned error:%d:%s", err, stream_.msg ? stream_.msg : "");
            return Result::NotStarted;
        }
        created_ = true;
        level_ = level;
        strategy_ = strategy;
    }
    stream_.next_out = out;
    stream_.avail_out = uInt(room);
    // deflateParams may flush output under the old settings, so it must find no input here, only
    // the output buffer of this chunk.
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    if (follow && (level != level_ || strategy != strategy_)) {
        SCR_LOG(9, module_, "calling deflateParams with zlib level:%d", level);
        const int err = deflateParams(&stream_, level, strategy);
        if (err != Z_OK) {
            SCR_LOG(9, module_, "deflateParams returned error:%d:%s", err, stream_.msg ? stream_.msg : "");
            // An untouched avail_out shows that the failed switch emitted nothing, so the stream
            // still matches the viewer's.
            if (stream_.avail_out != room) return broken_ = true, Result::Broken;
            return Result::NotStarted;
        }
        level_ = level;
        strategy_ = strategy;
    }
    stream_.next_in = const_cast<Bytef*>(in);
    stream_.avail_in = uInt(length);
    stream_.data_type = Z_BINARY;
    // A completely filled buffer counts as failure too, since zlib may then still hold output that
    // belongs to this chunk.
    const int err = deflate(&stream_, Z_SYNC_FLUSH);
    // Anything left behind (input not taken, output that did not fit) would desynchronise the viewer.
    if (err != Z_OK || stream_.avail_in != 0 || stream_.avail_out == 0) {
        SCR_LOG(9, module_, "deflate returned error:%d:%s", err, stream_.msg ? stream_.msg : "");
        broken_ = true;
        return Result::Broken;
    }
    produced = room - stream_.avail_out;
    return Result::Done;
}
