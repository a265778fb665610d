#pragma once
// The date and time stamped into camera pictures ("MM-DD-HH:MM", white), drawn with a small built-in
// digit font into a 24-bit strip 20 rows high and laid over the bottom rows of a bottom-up RGB24 frame.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace video {

class TimeStamp {
public:
    static constexpr int kRows = 20;
    static constexpr int kMaxWidth = 640;

    static std::string Text(const std::tm& local);
    // Draws the text for a picture width into the strip (bottom-up, kRows rows, black behind the text).
    void Render(const std::string& text, int width);
    // Copies every pixel of the strip whose three bytes are all non-zero into the first width x kRows
    // pixels of the frame (its bottom rows); frames wider than kMaxWidth are left alone.
    void Apply(uint8_t* frame, int width, int height) const;

private:
    std::vector<uint8_t> strip_;
    int width_ = 0;
};

}  // namespace video
