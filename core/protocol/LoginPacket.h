#pragma once
// The record of the login channel: a fixed 1,460-byte LoginPacket whose first word is a LoginCode, and
// the 12-byte connection hello. Fields are read and written at their offsets, little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/MeetingRecords.h"

enum LoginCode : uint32_t {
    kLoginResume = 1068,
    kLoginById = 2000,
    kLoginAccepted = 2001,
    kLoginRefused = 2002,
    kLoginUserInfoRequest = 2003,
    kLoginUserInfo = 2004,
    kLoginLogout = 2005,
    kLoginLoggedOut = 2006,
    kLoginForcedOut = 2007,
    kLoginRelay = 2008,
    kLogin2009 = 2009,
    kLoginOnlineUsers = 2011,
    kLoginModifyOwn = 2012,
    kLoginModified = 2013,
    kLoginModifyFailed = 2014,
    kLoginStartRemoteControl = 2018,
    kLoginStopRemoteControl = 2019,
    kLoginAcceptScreenView = 2020,
    kLoginRefuseScreenView = 2021,
    kLoginRequestScreenView = 2022,
    kLoginScreenViewStart = 2023,
    kLogin2026 = 2026,
    kLogin2027 = 2027,
    kLoginByName = 2028,
    kLoginAssignedId = 2029,
    kLoginModifyUser = 2031,
    kLoginAfterName = 2040,
    kLoginKickUser = 2042,
};

// Why a login was refused (the argument of code 2002).
enum LoginReason : uint32_t {
    kReasonProtocol = 2032,
    kReasonVersionLow = 2033,
    kReasonUnknownId = 2034,
    kReasonOnline = 2035,
    kReasonPassword = 2037,
    kReasonAutoId = 2038,
    kReasonMaxOnline = 2044,
};

// The language key of the message shown for a refusal reason.
const char* LoginReasonKey(uint32_t reason);

class LoginPacket {
public:
    static constexpr size_t kSize = 1460;
    static constexpr size_t kCode = 0, kUser = 4, kArgument = 8, kArgument2 = 12, kPassword = 16,
                            kRecordArea = 56, kValue = 1056, kText = 1060;
    static constexpr size_t kPasswordSize = 32, kTextSize = 400;
    // Relay (code 2008): u32 length at 16, the data at 20.
    static constexpr size_t kRelayLength = 16, kRelayData = 20;
    static constexpr uint32_t kMaxRelay = 1400;
    static constexpr uint32_t kRelaySubCode = 1997;
    // Online users (code 2011): an IdListPage at 16. Codes 2013, 2026, 2027: a text at 16.
    static constexpr size_t kOnlinePage = 16, kShortText = 16;
    // The longest text that fits the 400-byte field with its terminating zero.
    static constexpr size_t kMaxTextLength = kTextSize - 1;
    static constexpr size_t kMaxPasswordLength = kPasswordSize - 1;

    // The 12-byte connection hello: u32 connection kind, u32 100, u32 200.
    static constexpr size_t kHelloSize = 12;
    static constexpr uint32_t kKindMeeting = 0, kKindScreenRelay = 2;
    static void WriteHello(uint8_t* out, uint32_t kind);

    // All zero.
    LoginPacket() = default;
    LoginPacket(uint32_t code, uint32_t user, uint32_t argument = 0);
    // A received record: length at most kSize; a shorter one is read as if zero-filled. False (nothing
    // read) when it is longer.
    static bool Read(const uint8_t* data, size_t length, LoginPacket* out);

    uint32_t Code() const { return Word(kCode); }
    uint32_t User() const { return Word(kUser); }
    uint32_t Argument() const { return Word(kArgument); }
    uint32_t Argument2() const { return Word(kArgument2); }
    uint32_t Value() const { return Word(kValue); }
    std::string Password() const;
    // The text field (at most kMaxTextLength bytes).
    std::string Text() const;
    // The text at offset 16 (codes 2013, 2026, 2027), up to its zero or the end of the record.
    std::string ShortText() const;
    const uint8_t* RecordArea() const { return bytes_.data() + kRecordArea; }
    const uint8_t* TextArea() const { return bytes_.data() + kText; }
    // Code 2004: the user's record and presence, with the id the record holds (0 when it holds none).
    UserEntry UserInfo() const;
    // Code 2008: false when the length word exceeds kMaxRelay.
    bool Relay(const uint8_t** data, uint32_t* length) const;
    IdListPage OnlinePage() const { return IdListPage::Read(bytes_.data() + kOnlinePage, IdListPage::kSize); }

    void SetWord(size_t offset, uint32_t v);
    uint32_t Word(size_t offset) const;
    // Cut to kMaxPasswordLength bytes; the rest of the field zero.
    void SetPassword(std::string_view password);
    // False (nothing written) when the text is longer than kMaxTextLength.
    bool SetText(std::string_view text);
    void SetRecordArea(const UserRecord& record);
    // False (nothing written) when length exceeds kMaxRelay.
    bool SetRelay(const void* data, uint32_t length);

    const uint8_t* data() const { return bytes_.data(); }

private:
    std::array<uint8_t, kSize> bytes_{};
};
