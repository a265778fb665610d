/*
 * Turns login operations into records for the virtual Send, and turns received records into calls
 * on the attached lists and the virtual operations. Records built by Make take the own user id and
 * password as they stand at that moment, so both must be set before a call that depends on them. A
 * login by name takes two steps: the name goes out with the version word, then the record
 * assigning an id sets the own id and triggers a second login record. From then on OnReceive
 * compares incoming user ids with that id to tell the own login and logout from those of others.
 */
#include "protocol/ClientLoginDealer.h"

#include <charconv>

#include "protocol/WireFields.h"

namespace {

// The number at the start of text, as the C library's text-to-double reads it (leading white space
// skipped, reading stops at the first character that does not belong); 0 when there is none.
double LeadingNumber(std::string_view text) {
    // The text needs no terminating zero: both the loop and the conversion stop at its end. "
    // 2.5b" gives 2.5.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    // std::from_chars takes a leading minus but not a plus, so the plus is stepped over here.
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    // A number too large or too small for a double also reports an error and so counts as 0.
    return ec == std::errc() ? value : 0.0;
}

}  // namespace

// Version "3.5" with edition "pro" gives 350 + 268435456 = 268435806. An edition other than the
// two known texts adds nothing, so "3.5" alone gives 350.
uint32_t ClientLoginDealer::MakeVersionWord(std::string_view version, std::string_view edition) {
    double editionBits = 0;
    if (edition == "pro") editionBits = kEditionPro;
    if (edition == "std") editionBits = kEditionStd;
    // Rounding to the nearest whole number instead would change results: "4.35" times 100 is
    // slightly below 435 in a double, so without an edition it truncates to 434.
    const double sum = LeadingNumber(version) * 100 + editionBits;
    // Truncated toward zero; a value outside the word's range (or not a number) cannot be converted as it
    // stands and is held at the range's ends.
    if (!(sum >= 0)) return 0;
    if (sum >= 4294967296.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(sum);
}

void ClientLoginDealer::SetPassword(std::string_view text) {
    std::lock_guard<std::mutex> g(passwordLock_);
    password_.assign(text.substr(0, LoginPacket::kMaxPasswordLength));
}

// Returns a copy, so the lock is released before the caller builds or sends anything.
std::string ClientLoginDealer::Password() const {
    std::lock_guard<std::mutex> g(passwordLock_);
    return password_;
}

// Null detaches the list: Show then skips it, and the previous listener's own link to the dealer
// stays as it was.
void ClientLoginDealer::AttachUserList(LoginListener* listener) {
    userList_ = listener;
    if (listener) listener->SetLoginDealer(this);
}

void ClientLoginDealer::AttachAllUserList(LoginListener* listener) {
    allUserList_ = listener;
    if (listener) listener->SetLoginDealer(this);
}

LoginPacket ClientLoginDealer::Make(uint32_t code, uint32_t argument) const {
    LoginPacket p(code, OwnUserId(), argument);
    p.SetPassword(Password());
    return p;
}

// Sends the full fixed record size, however little of the record its code uses.
int ClientLoginDealer::SendPacket(const LoginPacket& packet) {
    return Send(kChannel, packet.data(), LoginPacket::kSize, kPriority);
}

int ClientLoginDealer::SendHello() {
    uint8_t hello[LoginPacket::kHelloSize];
    LoginPacket::WriteHello(hello, LoginPacket::kKindMeeting);
    return Send(kChannel, hello, sizeof hello, kPriority);
}

int ClientLoginDealer::Resume() {
    return SendPacket(Make(kLoginResume));
}

// The version is stored before the send because the answer arrives on the parser thread and may
// need it before this call returns.
int ClientLoginDealer::LoginById(uint32_t version) {
    versionWord_ = version;
    return SendPacket(Make(kLoginById, version));
}

int ClientLoginDealer::RequestUserInfo(uint32_t user) {
    return SendPacket(Make(kLoginUserInfoRequest, user));
}
int ClientLoginDealer::Logout() {
    return SendPacket(Make(kLoginLogout));
}

// True means the data fitted into the record, not that it was queued: the result of the send is
// dropped.
bool ClientLoginDealer::SendToUser(uint32_t user, const void* data, uint32_t length) {
    LoginPacket p(kLoginRelay, OwnUserId(), user);
    p.SetWord(LoginPacket::kArgument2, LoginPacket::kRelaySubCode);
    if (!p.SetRelay(data, length)) return false;
    SendPacket(p);
    return true;
}

int ClientLoginDealer::RequestOnlineUsers() {
    return SendPacket(Make(kLoginOnlineUsers));
}

int ClientLoginDealer::ModifyOwnInfo(const UserRecord& record) {
    LoginPacket p = Make(kLoginModifyOwn);
    p.SetRecordArea(record);
    return SendPacket(p);
}

int ClientLoginDealer::StartRemoteControl() {
    return SendPacket(Make(kLoginStartRemoteControl));
}
int ClientLoginDealer::StopRemoteControl() {
    return SendPacket(Make(kLoginStopRemoteControl));
}
int ClientLoginDealer::AcceptScreenView(uint32_t user) {
    return SendPacket(Make(kLoginAcceptScreenView, user));
}
int ClientLoginDealer::RefuseScreenView(uint32_t user) {
    return SendPacket(Make(kLoginRefuseScreenView, user));
}
int ClientLoginDealer::RequestScreenView(uint32_t user) {
    return SendPacket(Make(kLoginRequestScreenView, user));
}

// The name is checked first, so one that is too long leaves the earlier version word in place.
int ClientLoginDealer::LoginByName(std::string_view name, uint32_t version) {
    LoginPacket p = Make(kLoginByName, version);
    if (!p.SetText(name)) return -1;
    versionWord_ = version;
    return SendPacket(p);
}

// The user to change travels as the argument; the record's user field still holds the sender's own
// id.
int ClientLoginDealer::ModifyUserInfo(const UserRecord& record, uint32_t user) {
    LoginPacket p(kLoginModifyUser, OwnUserId(), user);
    p.SetRecordArea(record);
    return SendPacket(p);
}

int ClientLoginDealer::KickUser(uint32_t user) {
    return SendPacket(Make(kLoginKickUser, user));
}

// True says only that the record could be read: unknown codes and dropped relays return it too.
bool ClientLoginDealer::OnReceive(const uint8_t* data, uint32_t length) {
    LoginPacket packet;
    if (!LoginPacket::Read(data, length, &packet)) return false;
    const uint32_t user = packet.User();
    const bool own = user == OwnUserId();
    // Both pointers are loaded once, so an attach on another thread cannot change the lists
    // halfway through a record.
    LoginListener* userList = userList_;
    LoginListener* allUserList = allUserList_;
    switch (packet.Code()) {
        case kLoginAccepted:
            // Another user's login reaches only the directory. For the own login the operation
            // runs before the directory sees the record.
            if (own) OnLoginResult(true, 0);
            Show(allUserList, packet);
            break;
        case kLoginRefused:
            // Reported without comparing the user id, unlike an acceptance.
            OnLoginResult(false, packet.Argument());
            break;
        case kLoginUserInfo: {
            Show(userList, packet);
            Show(allUserList, packet);
            const UserEntry info = packet.UserInfo();
            // The user described is in the argument, not in the record's user field.
            OnUserInfo(packet.Argument(), info.record, info.presence);
            break;
        }
        case kLoginLoggedOut:
            // Only the own logout reaches the user list and OnLogout; the directory sees
            // everyone's.
            if (own) {
                Show(userList, packet);
                OnLogout(true);
            }
            Show(allUserList, packet);
            break;
        case kLoginForcedOut:
            OnLogout(false);
            break;
        case kLoginRelay: {
            const uint8_t* relayed = nullptr;
            uint32_t n = 0;
            // A length beyond what a relay may carry is not believed: the record is dropped.
            if (packet.Relay(&relayed, &n)) OnUserMessage(user, relayed, n);
            break;
        }
        case kLogin2009:
            On2009(packet.Value());
            break;
        case kLoginOnlineUsers:
            Show(allUserList, packet);
            OnOnlineUsers(user, packet.OnlinePage(), packet.Argument2());
            break;
        case kLoginModified:
            // The record carries the new password. It is stored before the result is reported, so
            // a record sent from within OnModifyResult already uses it.
            if (own) SetPassword(packet.ShortText());
            OnModifyResult(true);
            break;
        case kLoginModifyFailed:
            OnModifyResult(false);
            break;
        case kLoginRefuseScreenView:
            OnScreenViewRefused(user);
            break;
        case kLoginRequestScreenView:
            OnScreenViewRequest(user);
            break;
        case kLoginScreenViewStart:
            OnScreenViewStart(user, packet.Argument());
            break;
        case kLogin2026:
            On2026(packet.ShortText());
            break;
        case kLogin2027:
            On2027(packet.ShortText());
            break;
        case kLoginAssignedId: {
            // The id must be set before Make runs, as Make copies it into the answer.
            SetOwnUserId(user);
            SendPacket(Make(kLoginAfterName, VersionWord()));
            break;
        }
        default:
            break;
    }
    return true;
}
