#pragma once
// What camera settings ask of the network: the bit rate a picture size, quality and frame rate need,
// and how a bit rate fills the dialogs' progress bars.
namespace bandwidth {

// kbit/s needed, truncated: width x height / 76,800 x base(quality) x frameRate / 15, in floating point.
int EstimateBitrate(int width, int height, int quality, int frameRate);
// The bit rate of a 320 x 240 picture at 15 frames a second for the quality.
int BaseBitrate(int quality);
// Position 0..100 of a bar on which 1,024 kbit/s is full.
int BarPosition(double kbps);

}  // namespace bandwidth
