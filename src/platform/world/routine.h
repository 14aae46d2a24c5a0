#pragma once
// Routines: C++20 coroutines that a component starts on its own object and that pause
// on a web request (or for one frame). The scheduler resumes them on the main thread and
// drops them unresumed once their owner is gone or the scene is replaced.
//
//   Routine probe() { auto r = web.get(url); co_await r; if (r->bytesReceived() == 0) ... }
//   scheduler.start(weak_from_this(), probe());

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "platform/net/web.h"

namespace eng {

class Log;

/// `co_await nextFrame()` pauses until the scheduler's next resumeReady().
struct NextFrame {};
inline NextFrame nextFrame() { return {}; }

/// The return type of a routine. A new routine has not run yet: it begins when handed to
/// RoutineScheduler::start. It runs once and cannot be restarted. Move-only; destroying
/// it destroys the paused coroutine without resuming it.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        WebRequestRef awaited;       // the request the routine is paused on
        bool awaitingFrame = false;  // paused on nextFrame()
        std::exception_ptr error;    // what ended it, if it threw

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Stays suspended at the end so the owner of the handle frees it.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        // Only what the scheduler knows how to wait for may be awaited.
        auto await_transform(WebRequestRef request) noexcept {
            struct Awaiter {
                promise_type& promise;
                WebRequestRef request;
                bool await_ready() const noexcept { return !request || request->done(); }
                void await_suspend(Handle) noexcept { promise.awaited = request; }
                void await_resume() noexcept { promise.awaited.reset(); }
            };
            return Awaiter{*this, std::move(request)};
        }
        auto await_transform(NextFrame) noexcept {
            struct Awaiter {
                promise_type& promise;
                bool await_ready() const noexcept { return false; }
                void await_suspend(Handle) noexcept { promise.awaitingFrame = true; }
                void await_resume() noexcept { promise.awaitingFrame = false; }
            };
            return Awaiter{*this};
        }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    explicit operator bool() const { return static_cast<bool>(handle_); }
    /// True once the body has ended (or for an empty routine).
    bool done() const { return !handle_ || handle_.done(); }

private:
    friend class RoutineScheduler;
    explicit Routine(Handle handle) : handle_(handle) {}
    bool ready() const;  // paused on something that has happened
    void reset();
    Handle handle_;
};

/// Runs routines on the thread that calls it (the main thread).
/// @warning A routine may call start() and clear() while it runs (a scene it loads may
/// start its own routines); it must not destroy the scheduler itself.
class RoutineScheduler {
public:
    /// `log` gets a line for each routine that ends by an exception; stderr when null.
    /// Such a routine is freed and the game goes on.
    explicit RoutineScheduler(Log* log = nullptr) : log_(log) {}
    /// Destroys every pending routine unresumed.
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs the routine at once up to its first pause; from then on it belongs to `owner`:
    /// once owner has expired, the routine is dropped without being resumed. With an
    /// owner already expired it does not run at all. A routine that ends without pausing
    /// is freed at once.
    void start(std::weak_ptr<void> owner, Routine routine);
    /// Once per frame: resumes the routines whose request is done (or that wait for the
    /// next frame) and drops those whose owner is gone. Routines started during this call
    /// wait for the next one.
    void resumeReady();
    /// The scene is replaced: every pending routine is destroyed unresumed. A routine
    /// calling this stops at its current pause and is destroyed when it gets there.
    void clear();
    /// Routines paused and not yet dropped.
    size_t pending() const;

private:
    struct Entry {
        std::weak_ptr<void> owner;
        Routine routine;
        bool dropped = false;  // cleared while running
    };
    bool step(Entry& entry);  // runs one part; false once the routine is gone
    void report(const std::exception_ptr& error);

    Log* log_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Entry>>* batch_ = nullptr;  // being resumed by resumeReady
    std::vector<Entry*> running_;                           // parts running right now
};

}  // namespace eng
