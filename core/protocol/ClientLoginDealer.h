#pragma once
// The login half of the protocol layer: builds and sends the records of the login channel (channel 2),
// dispatches received ones to its operations and to two attached list controls (LoginListener), and keeps
// the own user id and the password.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "protocol/LoginPacket.h"
#include "protocol/MeetingRecords.h"

class ClientLoginDealer;

// A list control that sees every received login record it is attached for, before the dealer acts on it.
class LoginListener {
public:
    virtual ~LoginListener() = default;
    // packet is valid during the call (parser thread, under the dispatch lock).
    virtual void OnPacket(const LoginPacket& packet) = 0;

    ClientLoginDealer* LoginDealer() const { return loginDealer_; }
    void SetLoginDealer(ClientLoginDealer* dealer) { loginDealer_ = dealer; }

private:
    ClientLoginDealer* loginDealer_ = nullptr;
};

class ClientLoginDealer {
public:
    static constexpr uint32_t kChannel = 2;
    static constexpr int32_t kPriority = 1;
    static constexpr uint32_t kEditionPro = 1u << 28;
    static constexpr uint32_t kEditionStd = 1u << 29;

    // The decimal version text times 100, plus 2^28 for edition "pro" or 2^29 for "std", computed in
    // floating point and truncated (servers compare the result, so it is kept exactly so).
    static uint32_t MakeVersionWord(std::string_view version, std::string_view edition);

    ClientLoginDealer() = default;
    ClientLoginDealer(const ClientLoginDealer&) = delete;
    ClientLoginDealer& operator=(const ClientLoginDealer&) = delete;

    // Operations, in slot order. The defaults do nothing.
    // Sends one record on channel at priority; what the send queue answers, or -1.
    virtual int Send(uint32_t channel, const void* data, uint32_t length, int32_t priority) = 0;
    virtual ~ClientLoginDealer() = default;
    virtual void OnLoginResult(bool ok, uint32_t reason) = 0;
    virtual void OnLogout(bool own) = 0;
    virtual void On2009(uint32_t /*value*/) {}
    virtual void OnUserInfo(uint32_t /*userId*/, const UserRecord& /*record*/,
                            const UserPresence& /*presence*/) {}
    virtual void OnOnlineUsers(uint32_t /*userId*/, const IdListPage& /*page*/, uint32_t /*serial*/) {}
    virtual void OnModifyResult(bool /*ok*/) {}
    // data is valid during the call.
    virtual void OnUserMessage(uint32_t /*fromUser*/, const uint8_t* /*data*/, uint32_t /*length*/) {}
    virtual void OnScreenViewRequest(uint32_t /*user*/) {}
    virtual void OnScreenViewStart(uint32_t /*user*/, uint32_t /*argument*/) {}
    virtual void OnScreenViewRefused(uint32_t /*user*/) {}
    virtual void On2026(const std::string& /*text*/) {}
    virtual void On2027(const std::string& /*text*/) {}
    virtual void OnConnectionLost() {}

    // Builders: one record each on channel 2 at priority 1 with the code, the own user id and the
    // password; each returns what Send returns unless said otherwise.
    int Resume();
    // Remembers version for the 2040 that follows a login by name.
    int LoginById(uint32_t version);
    int RequestUserInfo(uint32_t user);  // 0: the own record
    int Logout();
    // At most LoginPacket::kMaxRelay bytes; false (nothing sent) above. No password.
    bool SendToUser(uint32_t user, const void* data, uint32_t length);
    int RequestOnlineUsers();
    int ModifyOwnInfo(const UserRecord& record);
    int StartRemoteControl();
    int StopRemoteControl();
    int AcceptScreenView(uint32_t user);
    int RefuseScreenView(uint32_t user);
    int RequestScreenView(uint32_t user);
    // -1 (nothing sent) for a name longer than LoginPacket::kMaxTextLength bytes.
    int LoginByName(std::string_view name, uint32_t version);
    // No password.
    int ModifyUserInfo(const UserRecord& record, uint32_t user);
    int KickUser(uint32_t user);
    // The 12-byte hello of the meeting connection.
    int SendHello();

    // Cut to 31 bytes.
    void SetPassword(std::string_view text);
    std::string Password() const;
    uint32_t OwnUserId() const { return ownUserId_.load(); }
    void SetOwnUserId(uint32_t id) { ownUserId_ = id; }
    uint32_t VersionWord() const { return versionWord_.load(); }

    // The meeting user list (first slot) and the user directory (second); not owned.
    void AttachUserList(LoginListener* listener);
    void AttachAllUserList(LoginListener* listener);

    // The dispatcher: one received record (a frame's payload). False when it is longer than a record.
    bool OnReceive(const uint8_t* packet, uint32_t length);

private:
    int SendPacket(const LoginPacket& packet);
    // A record with the code, the own id, the password and the argument.
    LoginPacket Make(uint32_t code, uint32_t argument = 0) const;
    static void Show(LoginListener* listener, const LoginPacket& packet) {
        if (listener) listener->OnPacket(packet);
    }

    std::atomic<uint32_t> ownUserId_{0};
    std::atomic<uint32_t> versionWord_{0};
    mutable std::mutex passwordLock_;  // the password is replaced on the parser thread, read by any sender
    std::string password_;
    std::atomic<LoginListener*> userList_{nullptr};
    std::atomic<LoginListener*> allUserList_{nullptr};
};
