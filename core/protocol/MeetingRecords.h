#pragma once
// The fixed-size records the conference protocol carries in its meeting and login records: MeetingInfo
// with its MeetingPlan, IdListPage, UserRecord, UserPresence and the UserEntry of the user lists. Each keeps
// its wire bytes and reads and writes fields at their offsets; a received record shorter than its size is
// read as if zero-filled.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The code page of a record's texts: 932, 936, 949 or 950 as given, any other value 936.
uint32_t RecordCodePage(uint32_t stored);

// One page of up to 200 user or meeting ids, 812 bytes: u32 page (from 1), u32 page count, u32 count,
// u32 ids[200].
struct IdListPage {
    static constexpr size_t kSize = 812;
    static constexpr uint32_t kMaxIds = 200;

    uint32_t page = 0;
    uint32_t pageCount = 0;
    uint32_t count = 0;  // at most kMaxIds, whatever the page said
    std::array<uint32_t, kMaxIds> ids{};

    // Reads the first kSize bytes of data (fewer: the rest as zero).
    static IdListPage Read(const uint8_t* data, size_t length);
};

// The meeting's mode, roles, times, flags and text code page, 800 bytes.
class MeetingPlan {
public:
    static constexpr size_t kSize = 800;
    static constexpr size_t kMode = 0, kSecretary = 4, kBegin = 8, kLength = 12, kSpeakers = 16,
                            kParticipators = 216, kFlags = 416, kCodePage = 420, kConstant16 = 424,
                            kConstant8 = 426;
    static constexpr size_t kMaxRoleIds = 50;
    static constexpr uint32_t kFlagNoRecording = 1;

    MeetingPlan() = default;
    static MeetingPlan Read(const uint8_t* data, size_t length);
    // A plan as this client creates one: zero but for its two constant fields.
    static MeetingPlan New();

    uint32_t Mode() const { return Word(kMode); }
    uint32_t Secretary() const { return Word(kSecretary); }
    uint32_t Begin() const { return Word(kBegin); }
    uint32_t LengthMinutes() const { return Word(kLength); }
    bool Unlimited() const { return static_cast<int32_t>(LengthMinutes()) < 1; }
    // Ids up to the first 0.
    std::vector<uint32_t> Speakers() const { return Ids(kSpeakers); }
    std::vector<uint32_t> Participators() const { return Ids(kParticipators); }
    bool IsSpeaker(uint32_t user) const;
    bool IsParticipator(uint32_t user) const;
    uint32_t Flags() const { return Word(kFlags); }
    bool RecordingForbidden() const { return (Flags() & kFlagNoRecording) != 0; }
    uint32_t CodePage() const { return RecordCodePage(Word(kCodePage)); }

    void SetMode(uint32_t v) { SetWord(kMode, v); }
    void SetSecretary(uint32_t v) { SetWord(kSecretary, v); }
    void SetBegin(uint32_t v) { SetWord(kBegin, v); }
    void SetLengthMinutes(uint32_t v) { SetWord(kLength, v); }
    // At most 50 ids; the rest of the list is zeroed.
    void SetSpeakers(const std::vector<uint32_t>& ids) { SetIds(kSpeakers, ids); }
    void SetParticipators(const std::vector<uint32_t>& ids) { SetIds(kParticipators, ids); }
    void SetFlags(uint32_t v) { SetWord(kFlags, v); }
    void SetCodePage(uint32_t v) { SetWord(kCodePage, v); }

    const uint8_t* data() const { return bytes_.data(); }

private:
    uint32_t Word(size_t offset) const;
    void SetWord(size_t offset, uint32_t v);
    std::vector<uint32_t> Ids(size_t offset) const;
    void SetIds(size_t offset, const std::vector<uint32_t>& ids);

    std::array<uint8_t, kSize> bytes_{};
};

// The full description of one meeting, 1,284 bytes, its plan in the last 800.
class MeetingInfo {
public:
    static constexpr size_t kSize = 1284;
    static constexpr size_t kId = 0, kChairman = 4, kCreated = 8, kCount = 12, kMainPlace = 16, kName = 20,
                            kPassword = 52, kDescription = 84, kPlan = 484;
    static constexpr size_t kNameSize = 32, kPasswordSize = 32, kDescriptionSize = 400;

    MeetingInfo() = default;
    // A copy of the first kSize bytes (fewer: the rest as zero), kept as received.
    static MeetingInfo Read(const uint8_t* data, size_t length);
    // A create request: the chairman, the texts cut to 31, 31 and 399 bytes, the plan; all else zero.
    static MeetingInfo ForCreate(uint32_t chairman, std::string_view name, std::string_view password,
                                 std::string_view description, const MeetingPlan& plan);

    uint32_t Id() const;
    uint32_t Chairman() const;
    uint32_t Created() const;
    uint32_t Count() const;
    uint32_t MainPlace() const;
    // The texts up to their first zero, at most 31, 31 and 399 bytes whatever the field holds after them.
    std::string Name() const { return Text(kName, kNameSize); }
    std::string Password() const { return Text(kPassword, kPasswordSize); }
    std::string Description() const { return Text(kDescription, kDescriptionSize); }
    bool HasPassword() const { return bytes_[kPassword] != 0; }
    MeetingPlan Plan() const { return MeetingPlan::Read(bytes_.data() + kPlan, MeetingPlan::kSize); }
    // The chairman or one of the plan's participators.
    bool IsRelated(uint32_t user) const;
    // A stored record keeps only the code pages a reader accepts: any other becomes 936.
    void CorrectCodePage();

    const uint8_t* data() const { return bytes_.data(); }

private:
    std::string Text(size_t offset, size_t size) const;

    std::array<uint8_t, kSize> bytes_{};
};

// The server's description of a user: 940 bytes at the start of the 1,000-byte user-record area of a
// login record. The whole area is kept, so that bytes this client does not interpret go back unchanged.
class UserRecord {
public:
    static constexpr size_t kSize = 940;
    static constexpr size_t kAreaSize = 1000;
    static constexpr size_t kId = 0, kName = 5, kPassword = 35, kSex = 51, kEmail = 52, kPhone = 80,
                            kMobile = 96, kRights = 112, kGuestFlags = 113, kDepartment = 114, kRemark = 166,
                            kGroup = 424, kExtension = 428, kOtherPhone = 444, kPosition = 460,
                            kCodePage = 476;
    static constexpr size_t kNameSize = 30, kPasswordSize = 16, kEmailSize = 28, kPhoneSize = 16,
                            kDepartmentSize = 50, kRemarkSize = 256, kExtensionSize = 16, kPositionSize = 16;
    static constexpr uint8_t kRightOrdinary = 1, kRightSendsVideo = 2, kRightAdministrator = 4;

    UserRecord() = default;
    // A copy of the first kAreaSize bytes (fewer: the rest as zero).
    static UserRecord Read(const uint8_t* area, size_t length);

    uint32_t UserId() const;
    std::string Name() const { return Text(kName, kNameSize); }
    std::string Password() const { return Text(kPassword, kPasswordSize); }
    char Sex() const { return static_cast<char>(area_[kSex]); }
    std::string Email() const { return Text(kEmail, kEmailSize); }
    std::string Phone() const { return Text(kPhone, kPhoneSize); }
    std::string Mobile() const { return Text(kMobile, kPhoneSize); }
    uint8_t Rights() const { return area_[kRights]; }
    uint8_t GuestFlags() const { return area_[kGuestFlags]; }
    // Rights in the low byte, guest flags in the high byte.
    uint16_t FlagsWord() const;
    std::string Department() const { return Text(kDepartment, kDepartmentSize); }
    std::string Remark() const { return Text(kRemark, kRemarkSize); }
    uint32_t Group() const;
    std::string Extension() const { return Text(kExtension, kExtensionSize); }
    std::string OtherPhone() const { return Text(kOtherPhone, kPhoneSize); }
    std::string Position() const { return Text(kPosition, kPositionSize); }
    uint32_t CodePage() const;

    // Text setters write at most the field's size minus one bytes and zero the rest of the field.
    void SetUserId(uint32_t v);
    void SetCodePage(uint32_t v);
    void SetName(std::string_view v) { SetText(kName, kNameSize, v); }
    void SetPassword(std::string_view v) { SetText(kPassword, kPasswordSize, v); }
    void SetSex(char v) { area_[kSex] = static_cast<uint8_t>(v); }
    void SetEmail(std::string_view v) { SetText(kEmail, kEmailSize, v); }
    void SetPhone(std::string_view v) { SetText(kPhone, kPhoneSize, v); }
    void SetMobile(std::string_view v) { SetText(kMobile, kPhoneSize, v); }
    // Only the bits of mask change.
    void SetRights(uint8_t bits, uint8_t mask);
    void SetGuestFlags(uint8_t bits, uint8_t mask);
    void SetDepartment(std::string_view v) { SetText(kDepartment, kDepartmentSize, v); }
    void SetRemark(std::string_view v) { SetText(kRemark, kRemarkSize, v); }
    void SetExtension(std::string_view v) { SetText(kExtension, kExtensionSize, v); }
    void SetOtherPhone(std::string_view v) { SetText(kOtherPhone, kPhoneSize, v); }
    void SetPosition(std::string_view v) { SetText(kPosition, kPositionSize, v); }

    // The whole area as received (kAreaSize bytes).
    const uint8_t* data() const { return area_.data(); }
    // The area as the client sends it: the record, then zeros to kAreaSize.
    void WriteForSend(uint8_t* out) const;

private:
    std::string Text(size_t offset, size_t size) const;
    void SetText(size_t offset, size_t size, std::string_view text);

    std::array<uint8_t, kAreaSize> area_{};
};

// Per user: on line, application sharing and the meeting the user is in; 400 bytes.
class UserPresence {
public:
    static constexpr size_t kSize = 400;
    static constexpr size_t kOnline = 0, kSharing = 4, kMeeting = 8;

    UserPresence() = default;
    static UserPresence Read(const uint8_t* data, size_t length);

    bool Online() const { return bytes_[kOnline] != 0; }  // only the low byte counts
    // -1 not sharing, 0 sharing without a viewer, other: sharing with a viewer.
    int32_t Sharing() const;
    uint32_t Meeting() const;
    const uint8_t* data() const { return bytes_.data(); }

private:
    std::array<uint8_t, kSize> bytes_{};
};

// One user of the user lists: the id, the user-record area and the presence as the server last sent
// them (1,404 bytes when written out: u32 id, the 1,000-byte area, the 400-byte presence).
struct UserEntry {
    static constexpr size_t kSize = 4 + UserRecord::kAreaSize + UserPresence::kSize;

    uint32_t user = 0;
    UserRecord record;
    UserPresence presence;

    // The first kSize bytes of data (fewer: the rest as zero).
    static UserEntry Read(const uint8_t* data, size_t length);
    void Write(uint8_t* out) const;
};
