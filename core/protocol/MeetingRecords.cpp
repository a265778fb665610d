/*
 * Turns received bytes into fixed-size records and gives access to their fields by offset. Each
 * Read goes through CopyPrefix, which cuts or zero-fills the input to the record's size, so the
 * accessors need no length checks of their own. Records nest: a MeetingInfo holds a plan in its
 * last 800 bytes, and a UserEntry joins an id, a user area and a presence. Code pages pass through
 * RecordCodePage when they are read, while the setters store them as given.
 */
#include "protocol/MeetingRecords.h"

#include <algorithm>
#include <cstring>

#include "protocol/WireFields.h"

namespace {

// The first out.size() bytes of data; what data lacks stays zero.
template <size_t N>
void CopyPrefix(std::array<uint8_t, N>& out, const uint8_t* data, size_t length) {
    out.fill(0);
    // Null data leaves the array all zero, and the smaller of the two sizes keeps the copy inside
    // both buffers.
    if (data) std::memcpy(out.data(), data, std::min(length, N));
}

}  // namespace

uint32_t RecordCodePage(uint32_t stored) {
    switch (stored) {
        case 932:
        case 936:
        case 949:
        case 950:
            return stored;
        default:
            return 936;
    }
}

IdListPage IdListPage::Read(const uint8_t* data, size_t length) {
    std::array<uint8_t, kSize> bytes;
    CopyPrefix(bytes, data, length);
    IdListPage page;
    page.page = GetLE32(&bytes[0]);
    page.pageCount = GetLE32(&bytes[4]);
    // The count comes from the sender and bounds the loop below, so 5000 becomes 200, the most
    // that fit: (812 - 12) / 4. It is not lowered for short input: 20 bytes that announce 5 ids
    // give 2 ids and 3 zeros.
    page.count = std::min(GetLE32(&bytes[8]), kMaxIds);
    for (uint32_t i = 0; i < page.count; ++i) page.ids[i] = GetLE32(&bytes[12 + 4 * i]);
    return page;
}

MeetingPlan MeetingPlan::Read(const uint8_t* data, size_t length) {
    MeetingPlan plan;
    CopyPrefix(plan.bytes_, data, length);
    return plan;
}

// A default-constructed plan leaves these two fields at zero; only this function sets them.
MeetingPlan MeetingPlan::New() {
    MeetingPlan plan;
    PutLE16(&plan.bytes_[kConstant16], 500);
    plan.bytes_[kConstant8] = 1;
    return plan;
}

uint32_t MeetingPlan::Word(size_t offset) const {
    return GetLE32(&bytes_[offset]);
}
void MeetingPlan::SetWord(size_t offset, uint32_t v) {
    PutLE32(&bytes_[offset], v);
}

// An id list has no count: the first 0 or the 50th slot ends it. The last participator slot starts
// at 216 + 4 * 49 = 412 and ends where the flags begin.
std::vector<uint32_t> MeetingPlan::Ids(size_t offset) const {
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < kMaxRoleIds; ++i) {
        const uint32_t id = Word(offset + 4 * i);
        if (id == 0) break;
        ids.push_back(id);
    }
    return ids;
}

void MeetingPlan::SetIds(size_t offset, const std::vector<uint32_t>& ids) {
    // Every slot is written, so no id of a longer earlier list survives. Ids past the 50th are
    // dropped, and a 0 inside the list hides what follows it from Ids.
    for (size_t i = 0; i < kMaxRoleIds; ++i) SetWord(offset + 4 * i, i < ids.size() ? ids[i] : 0);
}

bool MeetingPlan::IsSpeaker(uint32_t user) const {
    const auto ids = Speakers();
    // 0 marks a free slot, so it is never a speaker.
    return user != 0 && std::find(ids.begin(), ids.end(), user) != ids.end();
}

bool MeetingPlan::IsParticipator(uint32_t user) const {
    const auto ids = Participators();
    return user != 0 && std::find(ids.begin(), ids.end(), user) != ids.end();
}

MeetingInfo MeetingInfo::Read(const uint8_t* data, size_t length) {
    MeetingInfo info;
    CopyPrefix(info.bytes_, data, length);
    return info;
}

MeetingInfo MeetingInfo::ForCreate(uint32_t chairman, std::string_view name, std::string_view password,
                                   std::string_view description, const MeetingPlan& plan) {
    MeetingInfo info;
    PutLE32(&info.bytes_[kChairman], chairman);
    PutFieldText(&info.bytes_[kName], kNameSize, name);
    PutFieldText(&info.bytes_[kPassword], kPasswordSize, password);
    PutFieldText(&info.bytes_[kDescription], kDescriptionSize, description);
    // The plan fills the record to its end: 484 + 800 = 1284.
    std::memcpy(&info.bytes_[kPlan], plan.data(), MeetingPlan::kSize);
    return info;
}

std::string MeetingInfo::Text(size_t offset, size_t size) const {
    // The last byte of a field is its terminator's place: a text that fills it is read without it.
    return GetFieldText(&bytes_[offset], size - 1);
}

uint32_t MeetingInfo::Id() const {
    return GetLE32(&bytes_[kId]);
}
uint32_t MeetingInfo::Chairman() const {
    return GetLE32(&bytes_[kChairman]);
}
uint32_t MeetingInfo::Created() const {
    return GetLE32(&bytes_[kCreated]);
}
uint32_t MeetingInfo::Count() const {
    return GetLE32(&bytes_[kCount]);
}
uint32_t MeetingInfo::MainPlace() const {
    return GetLE32(&bytes_[kMainPlace]);
}

bool MeetingInfo::IsRelated(uint32_t user) const {
    // Without the test for 0, user 0 would match the chairman of a zero-filled record.
    return user != 0 && (user == Chairman() || Plan().IsParticipator(user));
}

// Changes the stored bytes, so data() carries the corrected value too; the plan's CodePage() only
// maps the value it returns.
void MeetingInfo::CorrectCodePage() {
    uint8_t* field = &bytes_[kPlan + MeetingPlan::kCodePage];
    PutLE32(field, RecordCodePage(GetLE32(field)));
}

UserRecord UserRecord::Read(const uint8_t* area, size_t length) {
    UserRecord record;
    CopyPrefix(record.area_, area, length);
    return record;
}

uint32_t UserRecord::UserId() const {
    return GetLE32(&area_[kId]);
}
uint16_t UserRecord::FlagsWord() const {
    return GetLE16(&area_[kRights]);
}
uint32_t UserRecord::Group() const {
    return GetLE32(&area_[kGroup]);
}
uint32_t UserRecord::CodePage() const {
    return RecordCodePage(GetLE32(&area_[kCodePage]));
}

void UserRecord::SetUserId(uint32_t v) {
    PutLE32(&area_[kId], v);
}

// Stores v unmapped: after 1252, data() holds 1252 while CodePage() answers 936.
void UserRecord::SetCodePage(uint32_t v) {
    PutLE32(&area_[kCodePage], v);
}

void UserRecord::SetRights(uint8_t bits, uint8_t mask) {
    // With rights 5, bits 2 and mask 6, the mask clears 5 to 1 and the result is 3. Bits outside
    // the mask are ignored.
    area_[kRights] = static_cast<uint8_t>((area_[kRights] & ~mask) | (bits & mask));
}

void UserRecord::SetGuestFlags(uint8_t bits, uint8_t mask) {
    area_[kGuestFlags] = static_cast<uint8_t>((area_[kGuestFlags] & ~mask) | (bits & mask));
}

std::string UserRecord::Text(size_t offset, size_t size) const {
    // Unlike MeetingInfo::Text, this passes the whole field size, with no byte set aside for a
    // terminator.
    return GetFieldText(&area_[offset], size);
}

void UserRecord::SetText(size_t offset, size_t size, std::string_view text) {
    PutFieldText(&area_[offset], size, text);
}

// Needs room for 1,000 bytes at out. The last 60 go out as zeros even if the received area held
// something there; data() still shows them.
void UserRecord::WriteForSend(uint8_t* out) const {
    std::memcpy(out, area_.data(), kSize);
    std::memset(out + kSize, 0, kAreaSize - kSize);
}

UserPresence UserPresence::Read(const uint8_t* data, size_t length) {
    UserPresence presence;
    CopyPrefix(presence.bytes_, data, length);
    return presence;
}

int32_t UserPresence::Sharing() const {
    // The cast turns the stored word 0xFFFFFFFF into -1.
    return static_cast<int32_t>(GetLE32(&bytes_[kSharing]));
}
uint32_t UserPresence::Meeting() const {
    return GetLE32(&bytes_[kMeeting]);
}

UserEntry UserEntry::Read(const uint8_t* data, size_t length) {
    std::array<uint8_t, kSize> bytes;
    // Filling up to 1,404 bytes once lets both nested reads, at offsets 4 and 1004, take their
    // full sizes even when data is short.
    CopyPrefix(bytes, data, length);
    UserEntry entry;
    entry.user = GetLE32(bytes.data());
    entry.record = UserRecord::Read(bytes.data() + 4, UserRecord::kAreaSize);
    entry.presence = UserPresence::Read(bytes.data() + 4 + UserRecord::kAreaSize, UserPresence::kSize);
    return entry;
}

// Needs room for kSize bytes at out. It copies the user area whole, including the 60 bytes that
// WriteForSend clears, so Read gets back the same entry.
void UserEntry::Write(uint8_t* out) const {
    PutLE32(out, user);
    std::memcpy(out + 4, record.data(), UserRecord::kAreaSize);
    std::memcpy(out + 4 + UserRecord::kAreaSize, presence.data(), UserPresence::kSize);
}
