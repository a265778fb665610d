#pragma once
// A set of screen pixels kept as bands of disjoint rectangles (top to bottom, each band's rectangles left
// to right, vertically adjacent bands with the same spans merged): union, intersection and difference,
// read back as a rectangle list.
#include <utility>
#include <vector>

#include "ScrRect.h"

class RectRegion {
public:
    RectRegion() = default;

    void Clear() { bands_.clear(); }
    bool IsEmpty() const { return bands_.empty(); }

    // Union with `other`.
    void Combine(const RectRegion& other);
    // Intersection; with an empty region the result is empty.
    void Intersect(const RectRegion& other);
    // Difference; an empty region takes nothing away.
    void Subtract(const RectRegion& other);
    // Union with one rectangle (an empty rectangle adds nothing).
    void AddRect(const ScrRect& rect);
    // Appends the region's rectangles in band order; true when the list is then non-empty.
    bool Rectangles(std::vector<ScrRect>& list) const;

private:
    using Span = std::pair<int, int>;
    struct Band {
        int top;
        int bottom;
        std::vector<Span> spans;
    };
    enum class Op { Union, Intersect, Subtract };

    static std::vector<Band> Apply(const std::vector<Band>& a, const std::vector<Band>& b, Op op);

    std::vector<Band> bands_;
};
