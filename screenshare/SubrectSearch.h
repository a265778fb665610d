#pragma once
// The subrectangle search shared by the RRE, CoRRE and Hextile encoders: covers every pixel of a
// rectangle that is not the background with solid rectangles, greedily, top to bottom.
#include <cstdint>

// `pixels` holds w × h translated pixels, rows packed; it is used as scratch (found areas are painted
// with the background). For each subrectangle found, `emit`(colour, x, y, width, height) is called; it
// answers false when the output limit would be exceeded, which ends the search with false.
template <typename Pixel, typename Emit>
bool FindSubrects(Pixel* pixels, int w, int h, Pixel background, Emit&& emit) {
    for (int y = 0; y < h; ++y) {
        Pixel* row = pixels + y * w;
        for (int x = 0; x < w; ++x) {
            const Pixel colour = row[x];
            if (colour == background) continue;
            // Walk down while this column keeps the colour; note each row's run end.
            int hx = x, vx = w - 1, hy = 0, rows = 0;
            bool hyRun = true;
            for (int j = y; j < h; ++j) {
                const Pixel* line = pixels + j * w;
                if (line[x] != colour) break;
                int end = x;
                while (end + 1 < w && line[end + 1] == colour) ++end;
                if (j == y) hx = end;
                if (end < vx) vx = end;
                if (hyRun && end >= hx)
                    ++hy;
                else
                    hyRun = false;
                ++rows;
            }
            int sw, sh;
            if ((hx - x + 1) * hy > (vx - x + 1) * rows) {
                sw = hx - x + 1;
                sh = hy;
            } else {
                sw = vx - x + 1;
                sh = rows;
            }
            if (!emit(colour, x, y, sw, sh)) return false;
            for (int j = y; j < y + sh; ++j) {
                Pixel* line = pixels + j * w;
                for (int i = x; i < x + sw; ++i) line[i] = background;
            }
        }
    }
    return true;
}
