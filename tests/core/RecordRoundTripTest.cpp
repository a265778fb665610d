// The meeting information, its plan and the user presence filled with random bytes: each field reads
// from its offset, and after a read, a change of one field and a write, every other byte (the ones the
// client never reads and the bits of a field it reads only in part) comes back as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "protocol/MeetingRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<uint8_t>(random());
    return out;
}

Bytes Le32(std::initializer_list<uint32_t> words) {
    Bytes out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}

// A role list of 50 ids: the given ones, then zeros.
Bytes RoleList(std::initializer_list<uint32_t> ids) {
    Bytes out = Le32(ids);
    out.resize(4 * MeetingPlan::kMaxRoleIds, 0);
    return out;
}

// Bytes that differ, as "offset:was->now", for a readable failure.
std::string Differences(const Bytes& was, const uint8_t* now, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i)
        if (was[i] != now[i])
            out += std::to_string(i) + ":" + std::to_string(was[i]) + "->" + std::to_string(now[i]) + " ";
    return out;
}

// The written record equals the input except in [offset, offset + field.size()), which holds field.
void ExpectOnlyFieldChanged(const Bytes& in, const uint8_t* out, size_t offset, const Bytes& field) {
    Bytes expect = in;
    std::copy(field.begin(), field.end(), expect.begin() + static_cast<std::ptrdiff_t>(offset));
    EXPECT_EQ(Differences(expect, out, 0, expect.size()), "");
}

struct PlanCase {
    const char* field;
    size_t offset;
    std::function<void(MeetingPlan&)> set;
    Bytes written;
};

}  // namespace

TEST(RecordRoundTrip, MeetingPlanFieldsReadFromTheirOffsetsAndASetterChangesOnlyItsField) {
    const std::vector<PlanCase> all = {
        {"mode", MeetingPlan::kMode, [](MeetingPlan& p) { p.SetMode(3); }, Le32({3})},
        {"secretary", MeetingPlan::kSecretary, [](MeetingPlan& p) { p.SetSecretary(2001); }, Le32({2001})},
        {"begin", MeetingPlan::kBegin, [](MeetingPlan& p) { p.SetBegin(0x5F000000); }, Le32({0x5F000000})},
        {"length", MeetingPlan::kLength, [](MeetingPlan& p) { p.SetLengthMinutes(90); }, Le32({90})},
        {"speakers", MeetingPlan::kSpeakers,
         [](MeetingPlan& p) {
             p.SetSpeakers({2001, 2002});
         },
         RoleList({2001, 2002})},
        {"participators", MeetingPlan::kParticipators, [](MeetingPlan& p) { p.SetParticipators({2005}); },
         RoleList({2005})},
        {"flags", MeetingPlan::kFlags, [](MeetingPlan& p) { p.SetFlags(1); }, Le32({1})},
        {"code page", MeetingPlan::kCodePage, [](MeetingPlan& p) { p.SetCodePage(950); }, Le32({950})},
    };
    uint32_t seed = 4103;
    for (const PlanCase& c : all) {
        SCOPED_TRACE(c.field);
        // The plan as the change dialog starts from it: the tail of a received meeting information.
        const Bytes info = RandomBytes(MeetingInfo::kSize, ++seed);
        const Bytes in(info.begin() + MeetingInfo::kPlan, info.end());
        MeetingPlan plan = MeetingInfo::Read(info.data(), info.size()).Plan();
        EXPECT_EQ(Differences(in, plan.data(), 0, in.size()), "") << "a read keeps every byte";
        EXPECT_EQ(plan.Mode(), GetLE32(&in[MeetingPlan::kMode]));
        EXPECT_EQ(plan.Secretary(), GetLE32(&in[MeetingPlan::kSecretary]));
        EXPECT_EQ(plan.Begin(), GetLE32(&in[MeetingPlan::kBegin]));
        EXPECT_EQ(plan.LengthMinutes(), GetLE32(&in[MeetingPlan::kLength]));
        EXPECT_EQ(plan.Flags(), GetLE32(&in[MeetingPlan::kFlags]));
        EXPECT_EQ(plan.RecordingForbidden(), (in[MeetingPlan::kFlags] & 1) != 0);
        c.set(plan);
        ExpectOnlyFieldChanged(in, plan.data(), c.offset, c.written);
    }
}

TEST(RecordRoundTrip, MeetingInfoKeepsEveryByteAndReadsItsTextsOnlyUpToTheirLastByte) {
    Bytes in = RandomBytes(MeetingInfo::kSize, 4104);
    // The name fills its field without a zero; the password ends early; the description has random bytes
    // after its zero, which are kept but not read.
    for (size_t i = 0; i < MeetingInfo::kNameSize; ++i) in[MeetingInfo::kName + i] = 'a' + i % 26;
    in[MeetingInfo::kPassword + 3] = 0;
    in[MeetingInfo::kDescription + 10] = 0;
    for (size_t i = 0; i < 10; ++i) in[MeetingInfo::kDescription + i] |= 0x80;
    PutLE32(&in[MeetingInfo::kPlan + MeetingPlan::kCodePage], 1252);

    MeetingInfo info = MeetingInfo::Read(in.data(), in.size());
    EXPECT_EQ(Differences(in, info.data(), 0, in.size()), "") << "a read keeps every byte";
    EXPECT_EQ(info.Id(), GetLE32(&in[MeetingInfo::kId]));
    EXPECT_EQ(info.Chairman(), GetLE32(&in[MeetingInfo::kChairman]));
    EXPECT_EQ(info.Created(), GetLE32(&in[MeetingInfo::kCreated]));
    EXPECT_EQ(info.Count(), GetLE32(&in[MeetingInfo::kCount]));
    EXPECT_EQ(info.MainPlace(), GetLE32(&in[MeetingInfo::kMainPlace]));
    EXPECT_EQ(info.Name(), std::string(reinterpret_cast<const char*>(&in[MeetingInfo::kName]), 31));
    EXPECT_EQ(info.Password(), std::string(reinterpret_cast<const char*>(&in[MeetingInfo::kPassword]), 3));
    EXPECT_EQ(info.Description(),
              std::string(reinterpret_cast<const char*>(&in[MeetingInfo::kDescription]), 10));
    EXPECT_TRUE(info.HasPassword());
    EXPECT_EQ(Differences(Bytes(in.begin() + MeetingInfo::kPlan, in.end()), info.Plan().data(), 0,
                          MeetingPlan::kSize),
              "");

    // Storing the record corrects its code page and nothing else.
    info.CorrectCodePage();
    EXPECT_EQ(info.Plan().CodePage(), 936u);
    ExpectOnlyFieldChanged(in, info.data(), MeetingInfo::kPlan + MeetingPlan::kCodePage, Le32({936}));

    // A record whose texts all fill their fields still reads each without its last byte.
    Bytes full(MeetingInfo::kSize, 'x');
    const MeetingInfo filled = MeetingInfo::Read(full.data(), full.size());
    EXPECT_EQ(filled.Name().size(), 31u);
    EXPECT_EQ(filled.Password().size(), 31u);
    EXPECT_EQ(filled.Description().size(), 399u);
    EXPECT_EQ(Differences(full, filled.data(), 0, full.size()), "");
}

TEST(RecordRoundTrip, UserPresenceReadsItsFieldsAndKeepsTheRestAlsoInsideAUserEntry) {
    struct Case {
        const char* what;
        uint32_t online;
        int32_t sharing;
        bool expectOnline;
    };
    const Case cases[] = {
        {"on line, not sharing", 1, -1, true},
        {"only the low byte counts", 0xFFFFFF00u, 0, false},
        {"low byte set among others", 0x00010080u, 7, true},
    };
    uint32_t seed = 4108;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes in = RandomBytes(UserPresence::kSize, ++seed);
        PutLE32(&in[UserPresence::kOnline], c.online);
        PutLE32(&in[UserPresence::kSharing], static_cast<uint32_t>(c.sharing));
        const UserPresence presence = UserPresence::Read(in.data(), in.size());
        EXPECT_EQ(presence.Online(), c.expectOnline);
        EXPECT_EQ(presence.Sharing(), c.sharing);
        EXPECT_EQ(presence.Meeting(), GetLE32(&in[UserPresence::kMeeting]));
        EXPECT_EQ(Differences(in, presence.data(), 0, in.size()), "");

        // Stored in an entry of the user lists and written out again.
        UserEntry entry;
        entry.user = 2001;
        entry.presence = presence;
        Bytes written(UserEntry::kSize);
        entry.Write(written.data());
        const UserEntry back = UserEntry::Read(written.data(), written.size());
        EXPECT_EQ(Differences(in, back.presence.data(), 0, in.size()), "");
    }
    // A presence cut after its first byte reads the rest as zero: not sharing state 0, in no meeting.
    const uint8_t first = 1;
    const UserPresence cut = UserPresence::Read(&first, 1);
    EXPECT_TRUE(cut.Online());
    EXPECT_EQ(cut.Sharing(), 0);
    EXPECT_EQ(cut.Meeting(), 0u);
}
