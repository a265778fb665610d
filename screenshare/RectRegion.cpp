#include "RectRegion.h"

#include <algorithm>

namespace {

using Span = std::pair<int, int>;

// The sorted, distinct edges of two lists of intervals (spans, or bands with `ends` picking top and bottom).
template <typename T, typename Ends>
std::vector<int> SortedEdges(const std::vector<T>& a, const std::vector<T>& b, Ends ends) {
    std::vector<int> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (const std::vector<T>* list : {&a, &b})
        for (const T& item : *list) {
            auto [from, to] = ends(item);
            edges.push_back(from);
            edges.push_back(to);
        }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

// Combines two sorted lists of disjoint, non-touching spans; the result is sorted, disjoint and has
// touching spans joined.
template <typename Keep>
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Keep keep) {
    const std::vector<int> edges = SortedEdges(a, b, [](const Span& s) { return s; });

    std::vector<Span> out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        int x0 = edges[i], x1 = edges[i + 1];
        while (ia < a.size() && a[ia].second <= x0) ++ia;
        while (ib < b.size() && b[ib].second <= x0) ++ib;
        bool inA = ia < a.size() && a[ia].first <= x0;
        bool inB = ib < b.size() && b[ib].first <= x0;
        if (!keep(inA, inB)) continue;
        if (!out.empty() && out.back().second == x0)
            out.back().second = x1;
        else
            out.emplace_back(x0, x1);
    }
    return out;
}

}  // namespace

std::vector<RectRegion::Band> RectRegion::Apply(const std::vector<Band>& a, const std::vector<Band>& b,
                                                Op op) {
    auto keep = [op](bool inA, bool inB) {
        switch (op) {
            case Op::Union:
                return inA || inB;
            case Op::Intersect:
                return inA && inB;
            case Op::Subtract:
                return inA && !inB;
        }
        return false;
    };
    const std::vector<int> edges =
        SortedEdges(a, b, [](const Band& band) { return Span(band.top, band.bottom); });

    static const std::vector<Span> kNone;
    std::vector<Band> out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        int y0 = edges[i], y1 = edges[i + 1];
        while (ia < a.size() && a[ia].bottom <= y0) ++ia;
        while (ib < b.size() && b[ib].bottom <= y0) ++ib;
        const std::vector<Span>& sa = (ia < a.size() && a[ia].top <= y0) ? a[ia].spans : kNone;
        const std::vector<Span>& sb = (ib < b.size() && b[ib].top <= y0) ? b[ib].spans : kNone;
        std::vector<Span> spans = CombineSpans(sa, sb, keep);
        if (spans.empty()) continue;
        if (!out.empty() && out.back().bottom == y0 && out.back().spans == spans)
            out.back().bottom = y1;
        else
            out.push_back(Band{y0, y1, std::move(spans)});
    }
    return out;
}

void RectRegion::Combine(const RectRegion& other) {
    if (other.IsEmpty()) return;
    if (IsEmpty()) {
        bands_ = other.bands_;
        return;
    }
    bands_ = Apply(bands_, other.bands_, Op::Union);
}

void RectRegion::Intersect(const RectRegion& other) {
    if (other.IsEmpty()) {
        bands_.clear();
        return;
    }
    if (IsEmpty()) return;
    bands_ = Apply(bands_, other.bands_, Op::Intersect);
}

void RectRegion::Subtract(const RectRegion& other) {
    if (IsEmpty() || other.IsEmpty()) return;
    bands_ = Apply(bands_, other.bands_, Op::Subtract);
}

void RectRegion::AddRect(const ScrRect& rect) {
    if (rect.IsEmpty()) return;
    std::vector<Band> single{Band{rect.top, rect.bottom, {Span(rect.left, rect.right)}}};
    if (IsEmpty())
        bands_ = std::move(single);
    else
        bands_ = Apply(bands_, single, Op::Union);
}

bool RectRegion::Rectangles(std::vector<ScrRect>& list) const {
    if (IsEmpty()) return false;
    for (const Band& band : bands_)
        for (const Span& s : band.spans) list.push_back(ScrRect{s.first, band.top, s.second, band.bottom});
    return !list.empty();
}
