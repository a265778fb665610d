#pragma once
// The poll packets on the wire (meeting data of sub-type 14): the 12-byte header, the request writers
// and the numbers of both directions. Every field is little-endian; texts are code-page bytes.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ballot {

inline constexpr uint32_t kHeaderSize = 12;
// Received packets longer than this are refused.
inline constexpr uint32_t kMaxReceived = 1024;

// The same number means a request one way and an answer or notice the other way.
enum PollPacketType : uint32_t {
    kLaunch = 1,          // to the server; from it: PollChanged
    kVote = 2,            // from it: VotesChanged
    kListRequest = 3,     // from it: PollList
    kDelete = 4,          // nothing comes back under this number
    kDetailsRequest = 5,  // from it: PollDetails
    kResultsRequest = 6,  // from it: PollResults
    kTimeError = 7,       // from the server only
};
inline constexpr uint32_t kPollChanged = kLaunch;
inline constexpr uint32_t kVotesChanged = kVote;
inline constexpr uint32_t kPollList = kListRequest;
inline constexpr uint32_t kPollDetails = kDetailsRequest;
inline constexpr uint32_t kPollResults = kResultsRequest;

// What a launch carries besides the sender and the meeting.
struct LaunchFields {
    std::vector<int32_t> participants;
    bool multipleChoice = false;
    int32_t validDays = 1;
    std::string_view subject;
    std::string_view description;
    std::string_view options;  // each option followed by a line feed
};

using Packet = std::vector<uint8_t>;

Packet BuildLaunch(int32_t ownUser, int32_t meeting, const LaunchFields& fields);
// indices: chosen options, 0-based, in the order given.
Packet BuildVote(int32_t ownUser, uint32_t pollId, std::span<const int32_t> indices);
Packet BuildListRequest(int32_t ownUser, int32_t meeting);
Packet BuildDelete(int32_t creator, uint32_t pollId);
// DetailsRequest or ResultsRequest.
Packet BuildPollRequest(PollPacketType type, int32_t ownUser, uint32_t pollId);

}  // namespace ballot
