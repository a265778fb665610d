#pragma once
// The pie chart of a poll's results as a plan of slices, labels and legend rows in the chart area's
// pixels, without drawing: angles run counterclockwise from 12 o'clock, in whole degrees of the votes.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ballot {

// Red, green, blue of each palette entry; option i takes entry i % 11, a pie without votes the last.
inline constexpr int kPaletteSize = 11;
inline constexpr std::array<uint32_t, kPaletteSize> kPalette = {0xFF0000, 0x80FF00, 0x00FFFF, 0x0000FF,
                                                                0xFF0080, 0xFF8040, 0x808000, 0x008080,
                                                                0xFF8080, 0x800000, 0xFFFF00};
inline constexpr int kNoVotesColour = 10;

struct PiePoint {
    int x, y;
};

struct PieSlice {
    int option;
    float start, end;  // degrees, counterclockwise from the top
    int colour;        // palette index
    bool hasLabel;
    std::string label;  // "33.33%"
    PiePoint labelAt;   // the label's top-left corner
};

struct LegendRow {
    int option;
    int colour;
    int y;  // top of the colour box (300, y)-(315, y + 15); text at (320, y), count at (600, y)
};

struct PiePlan {
    std::vector<PieSlice> slices;
    std::vector<LegendRow> legend;
    bool noVotes = false;  // a full disc in palette entry 10 with "0%" at kNoVotesLabel
};

inline constexpr PiePoint kPieCentre{150, 145};
inline constexpr int kPieRadius = 140;
inline constexpr PiePoint kNoVotesLabel{158, 160};
inline constexpr int kLegendBoxX = 300, kLegendTextX = 320, kLegendCountX = 600;

PiePlan PlanPie(std::span<const uint32_t> votes);
// The point of the pie's rim at an angle, truncated toward zero.
PiePoint RimPoint(float degrees);

}  // namespace ballot
