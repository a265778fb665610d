/*
 * Maps an encoding number to a constant row whose function pointer builds the matching encoder.
 */
#include "EncoderFactory.h"

#include "CoRREEncoder.h"
#include "HextileEncoder.h"
#include "RREEncoder.h"
#include "scrEncodeTight.h"
#include "scrEncodeZlib.h"
#include "scrEncodeZlibHex.h"

namespace {

// Gives each encoder type a plain function of one signature, so the table can hold its address.
// The new object belongs to the caller.
template <typename T>
std::unique_ptr<scrEncoder> Make() {
    return std::make_unique<T>();
}

const EncoderKind kKinds[] = {
    {scrEncoder::kEncodingRaw, "raw encoder requested", false, Make<scrEncoder>},
    {RREEncoder::kEncoding, "RRE encoder requested", false, Make<RREEncoder>},
    {CoRREEncoder::kEncoding, "CoRRE encoder requested", false, Make<CoRREEncoder>},
    {HextileEncoder::kEncoding, "Hextile encoder requested", false, Make<HextileEncoder>},
    // The compressing encoders keep their streams, and the viewer its inflate state, for the connection.
    {scrEncodeZlib::kEncoding, "Zlib encoder requested", true, Make<scrEncodeZlib>},
    {scrEncodeTight::kEncoding, "Tight encoder requested", true, Make<scrEncodeTight>},
    {scrEncodeZlibHex::kEncoding, "ZlibHex encoder requested", true, Make<scrEncodeZlibHex>},
};

}  // namespace

// The result points into the static table, so it stays valid while the program runs and must not
// be freed.
const EncoderKind* FindEncoderKind(int32_t encoding) {
    for (const EncoderKind& kind : kKinds)
        if (kind.encoding == encoding) return &kind;
    return nullptr;
}
