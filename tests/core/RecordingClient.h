/*
 * Turns the callbacks of CMeetingClient into text that a test can compare. The On overrides hand
 * their arguments to Note, which joins them with spaces and adds one line to log. OnLoginResult,
 * OnLogout, OnModifyResult and OnSetMainVideo then go on to the base handling, so whatever that
 * calls in turn is logged after them. Outgoing records take a separate path: with capture on, Send
 * copies them into sent_ under m_, and TakeSent hands them over and empties the list.
 */
#pragma once
// A CMeetingClient for tests: records every operation the protocol layer calls, with its arguments, as a
// line of text ("OnEnterMeeting 1001 7 1"), and can capture the records it would send instead of sending
// them. The base class's own handling still runs for the operations it implements.
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "protocol/MeetingClient.h"
#include "support/EventLog.h"

class RecordingClient : public CMeetingClient {
public:
    using CMeetingClient::UdpSocket;  // tests send to and look at the media socket
    // One captured Send call. The bytes are a copy, so they stay valid after the caller reuses its
    // buffer.
    struct Sent {
        uint32_t channel;
        std::vector<uint8_t> bytes;
        int32_t priority;
    };

    // captureSends holds for the whole life of the object: capture_ is set here and not written
    // again, which is why Send can read it without taking m_.
    RecordingClient(uint32_t address, uint16_t tcpPort, uint16_t udpPort, plat::Clock* clock = nullptr,
                    bool captureSends = false)
        : CMeetingClient(address, tcpPort, udpPort, clock), capture_(captureSends) {}
    // Shutdown runs here and is not left to the base destructor: once this body ends, log, m_ and
    // sent_ are destroyed and virtual calls no longer reach these overrides, so a callback
    // arriving later would have nowhere to write.
    ~RecordingClient() override { Shutdown(); }

    // While capturing, nothing reaches the base class and the caller gets 0. data must point to
    // length readable bytes; a length of 0 is kept as an entry with no bytes.
    int Send(uint32_t channel, const void* data, uint32_t length, int32_t priority) override {
        if (!capture_) return CMeetingClient::Send(channel, data, length, priority);
        std::lock_guard<std::mutex> g(m_);
        const auto* p = static_cast<const uint8_t*>(data);
        sent_.push_back({channel, std::vector<uint8_t>(p, p + length), priority});
        return 0;
    }
    std::vector<Sent> TakeSent() {
        std::lock_guard<std::mutex> g(m_);
        // Copying out and emptying happen under one lock, so a record sent meanwhile lands in this
        // batch or in the next, not in both and not in neither.
        return std::exchange(sent_, {});
    }

    // Writes the name, then a space before each argument. The stream prints a bool as 1 or 0.
    // Texts are not quoted, so an empty last argument leaves the line ending in a space, which an
    // expected line has to match.
    template <class... A>
    void Note(const char* name, const A&... args) {
        std::ostringstream line;
        line << name;
        ((line << ' ' << args), ...);
        log.Add(line.str());
    }

    // The login half.
    void OnLoginResult(bool ok, uint32_t reason) override {
        Note("OnLoginResult", ok, reason);
        CMeetingClient::OnLoginResult(ok, reason);
    }
    void OnLogout(bool own) override {
        Note("OnLogout", own);
        CMeetingClient::OnLogout(own);
    }
    void On2009(uint32_t value) override { Note("On2009", value); }
    void OnUserInfo(uint32_t user, const UserRecord& record, const UserPresence& presence) override {
        // Only these fields of the record and the presence are noted; a change in another field
        // does not show in the log.
        Note("OnUserInfo", user, record.UserId(), record.Name(), presence.Online(), presence.Sharing(),
             presence.Meeting());
    }
    void OnOnlineUsers(uint32_t user, const IdListPage& page, uint32_t serial) override {
        std::string ids;
        // Joins the ids with commas, as in 5,6,7. Unlike Ids, a page without ids adds an empty
        // text here and not a dash.
        for (uint32_t i = 0; i < page.count; ++i) ids += (i ? "," : "") + std::to_string(page.ids[i]);
        Note("OnOnlineUsers", user, page.page, page.pageCount, page.count, serial, ids);
    }
    void OnModifyResult(bool ok) override {
        Note("OnModifyResult", ok);
        CMeetingClient::OnModifyResult(ok);
    }
    void OnUserMessage(uint32_t from, const uint8_t* data, uint32_t length) override {
        // The text is built from the length, so the message needs no closing zero, and zeros
        // inside it go into the line too.
        Note("OnUserMessage", from, std::string(reinterpret_cast<const char*>(data), length));
    }

    // The meeting half.
    int OnMeetingData(uint32_t user, uint32_t meeting, uint32_t subType, const uint8_t* data,
                      uint32_t length) override {
        // The payload is noted as hex so that arbitrary bytes stay readable and cannot break up
        // the line.
        Note("OnMeetingData", user, meeting, subType, Hex(data, length));
        return 0;
    }
    int OnMainPlaceData(uint32_t user, uint32_t meeting, uint32_t subType, const uint8_t* data,
                        uint32_t length) override {
        Note("OnMainPlaceData", user, meeting, subType, Hex(data, length));
        return 0;
    }
    void OnPrivateData(uint32_t user, uint32_t meeting, uint32_t subCode, const uint8_t* data,
                       uint32_t length) override {
        Note("OnPrivateData", user, meeting, subCode, Hex(data, length));
    }
    void OnMediaControl(uint32_t u, uint32_t m, uint32_t t, uint32_t k, bool on) override {
        Note("OnMediaControl", u, m, t, k, on);
    }
    void On1011(uint32_t u, uint32_t m, uint32_t t, uint32_t k, bool on) override {
        Note("On1011", u, m, t, k, on);
    }
    void On1026(uint32_t u, uint32_t m, bool on) override { Note("On1026", u, m, on); }
    void On1027(uint32_t u, uint32_t m, bool on) override { Note("On1027", u, m, on); }
    void On1028(uint32_t u, uint32_t m, bool on) override { Note("On1028", u, m, on); }
    void On1063(uint32_t u, uint32_t m, bool on) override { Note("On1063", u, m, on); }
    void OnMeetingInfo(uint32_t u, uint32_t m, uint32_t chairman, uint32_t created, uint32_t mainPlace,
                       const char* name, const char* description, const MeetingPlan& plan) override {
        // Of the plan only the mode and the code page are noted; a test of other plan fields has
        // to look elsewhere.
        Note("OnMeetingInfo", u, m, chairman, created, mainPlace, name, description, plan.Mode(),
             plan.CodePage());
    }
    void OnSetAdministrator(uint32_t u, uint32_t m, uint32_t t, uint32_t v, bool ok) override {
        Note("OnSetAdministrator", u, m, t, v, ok);
    }
    void OnSetMainVideo(uint32_t u, uint32_t m, uint32_t t, uint32_t v, bool ok) override {
        // Noted before the base handling runs, so the line is there even if that handling leads to
        // further noted calls.
        Note("OnSetMainVideo", u, m, t, v, ok);
        CMeetingClient::OnSetMainVideo(u, m, t, v, ok);
    }
    void On1039(uint32_t u, uint32_t m, uint32_t t, uint32_t v, bool ok) override {
        Note("On1039", u, m, t, v, ok);
    }
    void On1044(uint32_t u, uint32_t m, uint32_t t, bool ok) override { Note("On1044", u, m, t, ok); }
    void OnMeetingList(uint32_t u, uint32_t pages, uint32_t page, uint32_t count,
                       const uint32_t* ids) override {
        // The page count comes before the page here, the other way round from OnOnlineUsers; the
        // line follows the parameter order.
        Note("OnMeetingList", u, pages, page, count, Ids(ids, count));
    }
    void OnMeetingUsers(uint32_t u, uint32_t m, uint32_t pages, uint32_t page, uint32_t count,
                        const uint32_t* ids) override {
        Note("OnMeetingUsers", u, m, pages, page, count, Ids(ids, count));
    }
    void On1055(uint32_t u, uint32_t m, uint32_t pages, uint32_t page, uint32_t count,
                const uint32_t* ids) override {
        Note("On1055", u, m, pages, page, count, Ids(ids, count));
    }
    void OnMediaStartRequest(uint32_t u, uint32_t m, uint32_t k) override {
        Note("OnMediaStartRequest", u, m, k);
    }
    void OnMediaStopRequest(uint32_t u, uint32_t m, uint32_t k) override {
        Note("OnMediaStopRequest", u, m, k);
    }
    // In On1048 and On1049 m is the first parameter and u the second, the reverse of the
    // operations above, and the lines keep that order.
    void On1048(uint32_t m, uint32_t u, uint32_t c, bool on) override { Note("On1048", m, u, c, on); }
    void On1049(uint32_t m, uint32_t u, uint32_t c, bool on) override { Note("On1049", m, u, c, on); }

    // The operations the meeting core implements.
    void OnReconnectingUI(int attempt) override { Note("OnReconnectingUI", attempt); }
    // The overrides from OnReconnectingUI to OnSpeakRequestUI only log; they do not call the base
    // version.
    void OnSpareEvent() override { Note("OnSpareEvent"); }
    void OnDisconnected() override { Note("OnDisconnected"); }
    void OnLoggedOut() override { Note("OnLoggedOut"); }
    void OnLoginResultUI(bool ok, uint32_t reason) override { Note("OnLoginResultUI", ok, reason); }
    void OnLoginTimeout() override { Note("OnLoginTimeout"); }
    void OnEnterMeeting(uint32_t u, uint32_t m, bool ok) override { Note("OnEnterMeeting", u, m, ok); }
    void OnLeaveMeeting(uint32_t u, uint32_t m, bool ok) override { Note("OnLeaveMeeting", u, m, ok); }
    void OnCreateMeeting(uint32_t u, uint32_t m) override { Note("OnCreateMeeting", u, m); }
    int OnDeleteMeeting(uint32_t u, uint32_t m, bool ok) override {
        // Note returns nothing, so the comma operator runs it first and then supplies the 0 to
        // return.
        return Note("OnDeleteMeeting", u, m, ok), 0;
    }
    void OnSetMainPlace(uint32_t target) override { Note("OnSetMainPlace", target); }
    void OnConnectFailed() override { Note("OnConnectFailed"); }
    void OnScreenViewRequestUI(uint32_t u) override { Note("OnScreenViewRequestUI", u); }
    void OnScreenViewRefusedUI(uint32_t u) override { Note("OnScreenViewRefusedUI", u); }
    void OnScreenViewStartUI(uint32_t u, uint32_t a) override { Note("OnScreenViewStartUI", u, a); }
    void On2026UI(const std::string& text) override { Note("On2026UI", text); }
    void On2027UI(const std::string& text) override { Note("On2027UI", text); }
    void On1066UI(uint32_t u, uint32_t m, uint32_t count, const uint32_t* ids) override {
        Note("On1066UI", u, m, count, Ids(ids, count));
    }
    void OnSpeakRequestUI(uint32_t u) override { Note("OnSpeakRequestUI", u); }

    // Two lower-case digits for each byte, high half first: the bytes 0x1F 0xA0 give 1fa0. With
    // length 0 data is not read and the result is empty.
    static std::string Hex(const uint8_t* data, uint32_t length) {
        static const char kDigits[] = "0123456789abcdef";
        std::string out;
        for (uint32_t i = 0; i < length; ++i) {
            out += kDigits[data[i] >> 4];
            out += kDigits[data[i] & 15];
        }
        return out;
    }
    static std::string Ids(const uint32_t* ids, uint32_t count) {
        std::string out;
        for (uint32_t i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(ids[i]);
        // A dash stands for an empty list, so the field does not vanish from the line: no ids give
        // "-", two ids give "7,9".
        return out.empty() ? "-" : out;
    }

    // Public so that tests can read it directly. It is constructed after the base class, so it
    // does not exist yet while the base constructor runs.
    EventLog log;

private:
    bool capture_;
    // Guards sent_ only; Note adds to log without holding it.
    std::mutex m_;
    std::vector<Sent> sent_;
};
