/*
 * Builds and reads login channel records in one fixed zero-filled buffer, with each accessor
 * working directly at its field's offset. The fields overlap, so the code word decides which
 * accessors make sense: relay data, the online page and the short text lie over the password,
 * record and text areas. Incoming bytes enter through Read, and the setters fill a record whose
 * header words the constructor has written.
 */
#include "protocol/LoginPacket.h"

#include <cstring>

#include "protocol/WireFields.h"

const char* LoginReasonKey(uint32_t reason) {
    switch (reason) {
        case kReasonProtocol:
            return "LoginFailProErr";
        case kReasonVersionLow:
            return "LoginFailVerLow";
        case kReasonUnknownId:
            return "LoginFailIDErr";
        case kReasonOnline:
            return "LoginFailOnline";
        case kReasonPassword:
            return "LoginFailPWDErr";
        case kReasonAutoId:
            return "LoginFailAutoID";
        case kReasonMaxOnline:
            return "LoginFailMaxOnline";
        default:
            return "LgoinFailDefault";
    }
}

void LoginPacket::WriteHello(uint8_t* out, uint32_t kind) {
    PutLE32(out, kind);
    PutLE32(out + 4, 100);
    PutLE32(out + 8, 200);
}

LoginPacket::LoginPacket(uint32_t code, uint32_t user, uint32_t argument) {
    SetWord(kCode, code);
    SetWord(kUser, user);
    SetWord(kArgument, argument);
}

bool LoginPacket::Read(const uint8_t* data, size_t length, LoginPacket* out) {
    if (length > kSize) return false;
    // Clearing first keeps bytes of an earlier record out of the tail when a shorter one is read
    // into the same object.
    out->bytes_.fill(0);
    if (length > 0) std::memcpy(out->bytes_.data(), data, length);
    return true;
}

uint32_t LoginPacket::Word(size_t offset) const {
    // The offset is not checked here: it must leave four bytes, so 1456 is the highest.
    return GetLE32(&bytes_[offset]);
}
void LoginPacket::SetWord(size_t offset, uint32_t v) {
    PutLE32(&bytes_[offset], v);
}

std::string LoginPacket::Password() const {
    return GetFieldText(&bytes_[kPassword], kPasswordSize);
}

std::string LoginPacket::Text() const {
    // The cut to 399 bytes means that SetText accepts whatever this returns.
    return GetFieldText(&bytes_[kText], kTextSize).substr(0, kMaxTextLength);
}

std::string LoginPacket::ShortText() const {
    return GetFieldText(&bytes_[kShortText], kSize - kShortText);
}

UserEntry LoginPacket::UserInfo() const {
    UserEntry info;
    info.record = UserRecord::Read(RecordArea(), UserRecord::kAreaSize);
    info.presence = UserPresence::Read(TextArea(), UserPresence::kSize);
    // The id comes from the record area, not from the header's user word.
    info.user = info.record.UserId();
    return info;
}

bool LoginPacket::Relay(const uint8_t** data, uint32_t* length) const {
    const uint32_t n = Word(kRelayLength);
    // The largest accepted length ends at 20 + 1400 = 1420, inside the 1460 bytes. On refusal both
    // outputs stay untouched; on success the pointer is into this packet and lives no longer than
    // it.
    if (n > kMaxRelay) return false;
    *data = &bytes_[kRelayData];
    *length = n;
    return true;
}

void LoginPacket::SetPassword(std::string_view password) {
    PutFieldText(&bytes_[kPassword], kPasswordSize, password);
}

bool LoginPacket::SetText(std::string_view text) {
    if (text.size() > kMaxTextLength) return false;
    PutFieldText(&bytes_[kText], kTextSize, text);
    return true;
}

void LoginPacket::SetRecordArea(const UserRecord& record) {
    record.WriteForSend(&bytes_[kRecordArea]);
}

bool LoginPacket::SetRelay(const void* data, uint32_t length) {
    if (length > kMaxRelay) return false;
    // The length word shares offset 16 with the password, so setting one overwrites the other.
    SetWord(kRelayLength, length);
    if (length > 0) std::memcpy(&bytes_[kRelayData], data, length);
    return true;
}
