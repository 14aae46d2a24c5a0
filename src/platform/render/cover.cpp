#include "platform/render/cover.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

/// A rectangle by its edges.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

Box boxOf(const RectF& r) {
    return {std::min(r.x, r.x + r.w), std::min(r.y, r.y + r.h), std::max(r.x, r.x + r.w), std::max(r.y, r.y + r.h)};
}

/// Edges this close count as one: tiles laid edge to edge meet.
constexpr float kMeet = 0.01f;

bool same(float a, float b) { return std::fabs(a - b) <= kMeet; }

/// Two boxes whose union is a box: side by side over the same rows, one above the other over the
/// same columns, or one inside the other.
bool joins(const Box& a, const Box& b, Box& joined) {
    const bool sameColumns = same(a.x0, b.x0) && same(a.x1, b.x1);
    const bool sameRows = same(a.y0, b.y0) && same(a.y1, b.y1);
    const bool rowsMeet = a.y0 <= b.y1 + kMeet && b.y0 <= a.y1 + kMeet;
    const bool columnsMeet = a.x0 <= b.x1 + kMeet && b.x0 <= a.x1 + kMeet;
    const bool inside = (a.x0 <= b.x0 && a.y0 <= b.y0 && a.x1 >= b.x1 && a.y1 >= b.y1) ||
                        (b.x0 <= a.x0 && b.y0 <= a.y0 && b.x1 >= a.x1 && b.y1 >= a.y1);
    if (!inside && !(sameColumns && rowsMeet) && !(sameRows && columnsMeet)) return false;
    joined = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    return true;
}

/// Adds an opaque box to the covers, joined with every one it makes a box with.
void addCover(std::vector<Box>& covers, Box b) {
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < covers.size(); ++i) {
            Box joined;
            if (joins(covers[i], b, joined)) {
                b = joined;
                covers.erase(covers.begin() + std::ptrdiff_t(i));
                again = true;
                break;
            }
        }
    }
    covers.push_back(b);
}

/// Cuts from v every band that a cover (already inset) hides from side to side or from top to
/// bottom, until no cover cuts more.
Box trim(Box v, const std::vector<Box>& covers) {
    for (bool again = true; again && !v.empty();) {
        again = false;
        for (const Box& c : covers) {
            const Box before = v;
            if (c.y0 <= v.y0 && c.y1 >= v.y1) {  // over all of v's rows: cuts its left or right
                if (c.x0 <= v.x0 && c.x1 > v.x0) v.x0 = c.x1;
                if (c.x1 >= v.x1 && c.x0 < v.x1) v.x1 = c.x0;
            }
            if (c.x0 <= v.x0 && c.x1 >= v.x1) {  // over all of its columns: cuts its top or bottom
                if (c.y0 <= v.y0 && c.y1 > v.y0) v.y0 = c.y1;
                if (c.y1 >= v.y1 && c.y0 < v.y1) v.y1 = c.y0;
            }
            if (v.empty()) return v;
            again = again || before.x0 != v.x0 || before.x1 != v.x1 || before.y0 != v.y0 || before.y1 != v.y1;
        }
    }
    return v;
}

}  // namespace

std::vector<RectF> shownParts(const std::vector<Drawn>& frame, const RectF& screen, float inset) {
    std::vector<RectF> shown(frame.size());
    const Box bounds = boxOf(screen);
    // From the last picture back: each is cut by the opaque ones drawn after it.
    std::vector<Box> opaque, covers;
    for (size_t k = frame.size(); k-- > 0;) {
        Box v = boxOf(frame[k].rect);
        v = {std::max(v.x0, bounds.x0), std::max(v.y0, bounds.y0), std::min(v.x1, bounds.x1),
             std::min(v.y1, bounds.y1)};
        if (!v.empty()) v = trim(v, covers);
        shown[k] = v.empty() ? RectF{v.x0, v.y0, 0.0f, 0.0f} : RectF{v.x0, v.y0, v.x1 - v.x0, v.y1 - v.y0};
        if (!frame[k].hides) continue;
        addCover(opaque, boxOf(frame[k].rect));
        covers.clear();
        for (const Box& b : opaque) {
            // An edge on or past the screen's edge has no pixel beyond it to round to.
            const Box in{b.x0 <= bounds.x0 ? b.x0 : b.x0 + inset, b.y0 <= bounds.y0 ? b.y0 : b.y0 + inset,
                         b.x1 >= bounds.x1 ? b.x1 : b.x1 - inset, b.y1 >= bounds.y1 ? b.y1 : b.y1 - inset};
            if (!in.empty()) covers.push_back(in);
        }
    }
    return shown;
}

}  // namespace eng
