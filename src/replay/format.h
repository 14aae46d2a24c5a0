#pragma once
// A recorded run as bytes: the replay file of docs/replay-format.md. A run is what reached the
// game: where the generator stood when it began, and frame by frame the pointer, key, release and
// revive events as the engine's input received them. It ends with the final state's hash and the
// heights. Reading checks everything and says in one line what is wrong; nothing read is trusted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/random.h"

namespace replay {

/// The first bytes of every replay file.
inline constexpr char kMagic[4] = {'T', 'K', 'R', 'P'};
/// The layout of the bytes; a reader refuses any other.
inline constexpr uint8_t kFormatVersion = 2;
/// The largest file read: one hour of frames with room to spare.
inline constexpr size_t kMaxFileBytes = size_t(1) << 20;
/// One hour at 60 frames a second.
inline constexpr uint32_t kMaxFrames = 60u * 60u * 60u;
/// The most events a replay holds: an hour of a person's presses several times over.
inline constexpr uint32_t kMaxEvents = 1u << 20;
/// Pointers held at once that a replay can tell apart.
inline constexpr uint32_t kMaxPointers = 32;
/// Positions are kept in eighths of a logical pixel.
inline constexpr float kPositionUnit = 1.0f / 8.0f;
/// The farthest a position may lie outside the screen, in logical pixels (as a script's).
inline constexpr float kPositionLimit = 10000.0f;

/// The flags byte: a daily climb; the run's scene was already being left as its last frame ran.
inline constexpr uint8_t kFlagDaily = 1;
inline constexpr uint8_t kFlagLastFrameLeaving = 2;

/// The key names the game binds, by their number in the file.
inline constexpr const char* kKeys[] = {"left", "right", "up", "space", "escape"};
inline constexpr uint8_t kKeyCount = 5;

struct Event {
    /// Background: the app went to the background or lost focus (everything let go, a run pauses).
    enum class Kind : uint8_t { Down = 0, Move = 1, Up = 2, Key = 3, ReleaseAll = 4, Revive = 5, Background = 6 };
    uint32_t frame = 0;  ///< frames of the run done before it reached the game
    Kind kind = Kind::Down;
    uint8_t pointer = 0;   ///< Down, Move, Up: 0 the mouse, 1.. a finger
    int32_t x = 0, y = 0;  ///< Down, Move, Up: in kPositionUnit
    uint8_t key = 0;       ///< Key: an index of kKeys
    bool down = false;     ///< Key
    bool operator==(const Event&) const = default;
};

/// How the recording ended.
enum class Ending : uint8_t {
    RunOver = 0,  ///< the last life lost: the result screen shows
    Left = 1,     ///< the run was left (to the menu, the program closed) before it was over
};

struct Replay {
    uint32_t contentVersion = 0;  ///< the game's content when it was recorded (content.h)
    bool daily = false;           ///< a daily climb
    uint32_t dailyDate = 0;       ///< its UTC date as yyyymmdd; 0 for any other run
    eng::Random::State random;    ///< the generator when the run began
    int32_t startCoins = 0;       ///< the coin balance when the run began
    float startBest = 0.0f;       ///< the best height when the run began
    uint8_t skin = 0;             ///< the ball's skin
    std::vector<Event> events;    ///< in the order they reached the game
    uint32_t frames = 0;          ///< frames of the run
    Ending ending = Ending::RunOver;
    /// The scene's leaving had been asked for (by the program or by the frame's events) before
    /// the run's last frame stepped: that frame ran its updates and no fixed step. A playback
    /// asks for the leaving before that frame too.
    bool lastFrameLeaving = false;
    uint64_t finalHash = 0;  ///< the state after the last frame (run/state_hash.h)
    float height = 0.0f;     ///< the run's height as the result screen shows it (metres, unrounded)
    float highest = 0.0f;    ///< the highest point the ball reached (metres)
    int32_t coins = 0;       ///< coins picked up in the run
    bool operator==(const Replay&) const = default;
};

/// The file's bytes.
std::string encode(const Replay& r);

/// Reads bytes into out. False with one line saying what is wrong (damaged, cut short, not a
/// replay, too large, a format this game cannot read); out is then unspecified.
bool decode(const std::string& bytes, Replay& out, std::string* error);

/// A position in logical pixels as the file keeps it, and back.
int32_t toUnits(float logical);
float fromUnits(int32_t units);

/// Base64url without padding, as a link carries bytes, and back (false on any other character or
/// a length no encoding gives).
std::string toBase64Url(const std::string& bytes);
bool fromBase64Url(const std::string& text, std::string& bytes);

}  // namespace replay
