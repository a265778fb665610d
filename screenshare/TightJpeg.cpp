/*
 * Runs libjpeg over rows that a callback supplies one at a time and has it write directly into the
 * caller's fixed buffer. The destination functions note an overflow instead of growing the buffer,
 * and the error function jumps back into Compress instead of letting the library end the process.
 * Both failures come out as 0, so the caller needs a single check.
 */
#include "TightJpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "ServerLog.h"

namespace {

// The library's error manager with a way back out of a failed compression.
struct ErrorManager {
    // Must stay the first member: ErrorExit casts the library's jpeg_error_mgr pointer back to the
    // whole structure.
    jpeg_error_mgr base;
    jmp_buf escape;
};

void ErrorExit(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    SCR_LOG(9, "scrEncodeTight", "JPEG compression failed: %s", message);
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

// Writes into the caller's buffer; on overflow the data is thrown away and the buffer reused.
struct Destination {
    jpeg_destination_mgr base;
    uint8_t* buffer;
    size_t capacity;
    bool overflow;
};

void InitDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<Destination*>(info->dest);
    d->base.next_output_byte = d->buffer;
    d->base.free_in_buffer = d->capacity;
    d->overflow = false;
}

boolean EmptyOutput(j_compress_ptr info) {
    auto* d = reinterpret_cast<Destination*>(info->dest);
    d->overflow = true;
    // Rewinding lets the library go on writing within bounds; it overwrites the earlier bytes, so
    // the data is useless once overflow is set.
    d->base.next_output_byte = d->buffer;
    d->base.free_in_buffer = d->capacity;
    return TRUE;
}

void TermDestination(j_compress_ptr) {}

// Less room than this cannot even hold the headers; the library also needs at least one byte to write to.
constexpr size_t kMinimumCapacity = 1024;

}  // namespace

size_t TightJpeg::Compress(int width, int height, int quality, RowSource rows, void* context,
                           uint8_t* rowBuffer, uint8_t* dest, size_t capacity) {
    if (capacity < kMinimumCapacity) return 0;
    jpeg_compress_struct info;
    ErrorManager errors;
    Destination destination{{}, dest, capacity, false};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    // Answers 0 at first and 1 when ErrorExit jumps here; it is set before jpeg_create_compress
    // because that call can already fail.
    if (setjmp(errors.escape)) {
        jpeg_destroy_compress(&info);
        return 0;
    }
    jpeg_create_compress(&info);
    destination.base.init_destination = InitDestination;
    destination.base.empty_output_buffer = EmptyOutput;
    destination.base.term_destination = TermDestination;
    info.dest = &destination.base;
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    JSAMPROW row[1] = {rowBuffer};
    for (int y = 0; y < height && !destination.overflow; ++y) {
        rows(context, y, rowBuffer);
        jpeg_write_scanlines(&info, row, 1);
    }
    // After an early stop rows are missing and finishing would raise an error. Finishing can
    // itself overflow, so the flag is read again afterwards.
    if (!destination.overflow) jpeg_finish_compress(&info);
    const bool overflow = destination.overflow;
    const size_t produced = capacity - destination.base.free_in_buffer;
    jpeg_destroy_compress(&info);
    return overflow ? 0 : produced;
}
