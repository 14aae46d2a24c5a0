// libFuzzer target: the replay reader, as a file or a link brings it. Whatever the bytes:
//   - reading ends (no hang) with a replay or with one line saying what is wrong, never a crash;
//   - a replay it accepts is written back to exactly the same bytes, and read again to the same
//     replay: nothing read is lost or made up;
//   - its events are in order and within the replay's frames, pointers and keys;
//   - the same holds for the bytes as a link carries them (base64url).
// Any breach aborts, which libFuzzer reports with the input.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "replay/format.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void readOnce(const std::string& bytes) {
    replay::Replay r;
    std::string why;
    if (!replay::decode(bytes, r, &why)) {
        check(!why.empty() && why.find('\n') == std::string::npos);
        return;
    }
    check(replay::encode(r) == bytes);
    replay::Replay again;
    check(replay::decode(replay::encode(r), again, nullptr) && again == r);
    check(r.frames <= replay::kMaxFrames);
    uint32_t frame = 0;
    for (const replay::Event& e : r.events) {
        check(e.frame >= frame && e.frame < r.frames);
        frame = e.frame;
        check(e.pointer < replay::kMaxPointers && e.key < replay::kKeyCount);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readOnce(bytes);
    std::string fromLink;
    if (replay::fromBase64Url(bytes, fromLink)) {
        check(replay::toBase64Url(fromLink) == bytes);
        readOnce(fromLink);
    }
    return 0;
}
