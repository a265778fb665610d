/*
 * Turns vote counts into slices, label positions and legend rows. PlanPie totals the votes, then
 * walks the options once, and the end angle of one slice becomes the start of the next. An option
 * too small for a slice still gets its legend row.
 */
#include "PieChart.h"

#include <cmath>
#include <cstdio>

namespace ballot {
namespace {

constexpr double kPi = 3.1415926;
constexpr double kDegree = 0.005555555555555556;  // 1/180
constexpr double kLabelNudge = 0.008726646111111111;

double Radians(float degrees) {
    return degrees * kPi * kDegree;
}

void PlaceLabel(PieSlice& s, uint32_t votes, uint64_t sum) {
    const double a1 = Radians(s.start), a2 = Radians(s.end);
    double m = a1 + (a2 - a1) * 0.5;
    // Turns the label's angle by up to 13 degrees, most at the top and bottom of the pie and not
    // at all at its sides.
    m = m + std::cos(m) * 26 * kLabelNudge;
    s.labelAt = {static_cast<int>(kPieCentre.x - kPieRadius * std::sin(m) * 0.6666667),
                 static_cast<int>(kPieCentre.y - kPieRadius * std::cos(m) * 0.6666667)};
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", votes * 100.0 / sum);
    s.label = text;
}

}  // namespace

PiePoint RimPoint(float degrees) {
    const double a = Radians(degrees);
    return {static_cast<int>(kPieCentre.x - kPieRadius * std::sin(a)),
            static_cast<int>(kPieCentre.y - kPieRadius * std::cos(a))};
}

PiePlan PlanPie(std::span<const uint32_t> votes) {
    PiePlan plan;
    // Summed wide, so that large counts neither wrap nor stretch a slice past the disc.
    uint64_t sum = 0;
    for (uint32_t v : votes) sum += v;
    float start = 0.0f;
    const int count = static_cast<int>(votes.size());
    for (int i = 0; i < count; ++i) {
        const int colour = i % kPaletteSize;
        plan.legend.push_back({i, colour, 5 + 28 * i});
        if (sum == 0) continue;
        // Rounded down to whole degrees: 1 vote of 1000 gives 0, so the test below skips the
        // slice.
        const uint32_t span = static_cast<uint32_t>(uint64_t{votes[i]} * 360 / sum);
        float end = start + static_cast<float>(span);
        if (!(end > start)) continue;
        // Closes the gap that rounding down leaves: votes 3, 3, 1 give 154, 154 and 51 degrees,
        // which end at 359, so the last slice is stretched to 360.
        if (i == count - 1) end = 360.0f;
        PieSlice slice{i, start, end, colour, span >= 18, {}, {}};
        if (slice.hasLabel) PlaceLabel(slice, votes[i], sum);
        plan.slices.push_back(std::move(slice));
        start = end;
    }
    if (sum == 0) {
        plan.noVotes = true;
        plan.slices.push_back({-1, 0.0f, 360.0f, kNoVotesColour, false, {}, {}});
    }
    return plan;
}

}  // namespace ballot
