#pragma once
// Timing a start from outside: with TOPKULE_MARK_FIRST_PRESENT set in the environment, the moment
// the first frame has been handed to the screen is written to standard error once, as
// "first present NS" (the system clock, nanoseconds since the epoch), so a launcher that noted
// the same clock before starting the process knows how long the way to the first picture took,
// without the process's end in it. bench/run.sh times the game and the bare window this way.

namespace eng {

class PresentMark {
public:
    /// Reads the environment once; unset (or empty), presented() does nothing.
    PresentMark();
    /// Call right after each present: the first call with the mark asked for writes the line.
    void presented() {
        if (pending_) write();
    }

private:
    void write();
    bool pending_ = false;
};

}  // namespace eng
