/*
 * Keeps paused coroutines and resumes each once what it waits for has happened. start() runs the
 * first part through step(), whose result decides whether the routine is kept in entries_;
 * resumeReady() then moves that list aside and steps the ready ones. Because a routine may call
 * back into the scheduler, running_ records the parts on the call stack, and clear() marks those
 * as dropped instead of destroying them.
 */
#include "platform/world/routine.h"

#include <cstdio>
#include <string>

#include "platform/core/log.h"

namespace eng {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        reset();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

void Routine::reset() {
    // The handle is emptied before the frame is destroyed, so destructors run by the frame find
    // this routine already empty.
    if (handle_) std::exchange(handle_, {}).destroy();
}

bool Routine::ready() const {
    // done() also covers an empty handle, which has no promise to read.
    if (done()) return false;
    const promise_type& promise = handle_.promise();
    if (promise.awaitingFrame) return true;
    return promise.awaited && promise.awaited->done();
}

RoutineScheduler::~RoutineScheduler() { clear(); }

void RoutineScheduler::start(std::weak_ptr<void> owner, Routine routine) {
    if (!routine || routine.done() || owner.expired()) return;
    auto entry = std::make_unique<Entry>();
    entry->owner = std::move(owner);
    entry->routine = std::move(routine);
    if (step(*entry)) entries_.push_back(std::move(entry));
}

void RoutineScheduler::resumeReady() {
    if (batch_) return;  // called from inside a routine: the outer call carries on
    std::vector<std::unique_ptr<Entry>> batch;
    // start() appends to entries_ while routines run; with the list moved aside, that cannot
    // disturb the loop over the batch.
    batch.swap(entries_);
    batch_ = &batch;
    for (auto& entry : batch) {
        if (!entry->routine) continue;  // cleared by an earlier routine of this batch
        if (entry->owner.expired()) {
            entry->routine = Routine();
            continue;
        }
        // The result can be ignored: a routine that ended or was dropped leaves its entry empty,
        // and the pass below skips it.
        if (entry->routine.ready()) step(*entry);
    }
    batch_ = nullptr;

    // Survivors keep their order, ahead of the routines started meanwhile.
    std::vector<std::unique_ptr<Entry>> kept;
    for (auto& entry : batch) {
        if (entry->routine) kept.push_back(std::move(entry));
    }
    for (auto& entry : entries_) kept.push_back(std::move(entry));
    entries_.swap(kept);
}

void RoutineScheduler::clear() {
    // A frame that is still executing must not be destroyed, so step() does it once the routine
    // pauses.
    for (Entry* entry : running_) entry->dropped = true;
    auto drop = [this](std::vector<std::unique_ptr<Entry>>& list) {
        for (auto& entry : list) {
            bool running = false;
            for (Entry* r : running_) running = running || r == entry.get();
            if (!running) entry->routine = Routine();
        }
    };
    // Moved out first so that code run by the frames' destructors sees an empty list.
    std::vector<std::unique_ptr<Entry>> old;
    old.swap(entries_);
    drop(old);
    if (batch_) drop(*batch_);
}

size_t RoutineScheduler::pending() const {
    size_t count = 0;
    for (const auto& entry : entries_) count += entry->routine ? 1 : 0;
    if (batch_) {
        for (const auto& entry : *batch_) count += entry->routine && !entry->dropped ? 1 : 0;
    }
    return count;
}

bool RoutineScheduler::step(Entry& entry) {
    running_.push_back(&entry);
    entry.routine.handle_.resume();
    running_.pop_back();
    if (entry.routine.done()) {
        // The promise lives in the frame, so the error is copied out before the frame goes.
        const std::exception_ptr error = entry.routine.handle_.promise().error;
        entry.routine = Routine();
        if (error) report(error);
        return false;
    }
    if (entry.dropped) {
        entry.routine = Routine();
        return false;
    }
    return true;
}

void RoutineScheduler::report(const std::exception_ptr& error) {
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::string line = "routine ended by an exception: " + what;
    if (log_) {
        log_->write(std::move(line));
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

}  // namespace eng
