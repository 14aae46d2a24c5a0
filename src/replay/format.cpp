#include "replay/format.h"

#include <array>
#include <cmath>
#include <cstring>

namespace replay {

namespace {

uint32_t crc32(const std::string& bytes, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ uint8_t(bytes[i])) & 0xffu] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

uint32_t zigzag(int32_t v) { return (uint32_t(v) << 1) ^ uint32_t(v >> 31); }
int32_t unzigzag(uint32_t v) { return int32_t(v >> 1) ^ -int32_t(v & 1u); }

uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float bitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

class Writer {
public:
    void byte(uint8_t b) { out.push_back(char(b)); }
    void varint(uint64_t v) {
        while (v >= 0x80) {
            byte(uint8_t(v) | 0x80u);
            v >>= 7;
        }
        byte(uint8_t(v));
    }
    void fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) byte(uint8_t(v >> (8 * i)));
    }
    std::string out;
};

class Reader {
public:
    explicit Reader(const std::string& bytes, size_t end) : in_(bytes), end_(end) {}
    bool byte(uint8_t& b) {
        if (at_ >= end_) return false;
        b = uint8_t(in_[at_++]);
        return true;
    }
    /// At most 32 bits of value, in at most 5 bytes.
    bool varint(uint32_t& v) {
        uint64_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t b;
            if (!byte(b)) return false;
            value |= uint64_t(b & 0x7fu) << shift;
            if (!(b & 0x80u)) {
                if (value > 0xffffffffull) return false;
                v = uint32_t(value);
                return true;
            }
        }
        return false;
    }
    bool fixed(uint64_t& v, int bytes) {
        v = 0;
        for (int i = 0; i < bytes; ++i) {
            uint8_t b;
            if (!byte(b)) return false;
            v |= uint64_t(b) << (8 * i);
        }
        return true;
    }
    size_t at() const { return at_; }

private:
    const std::string& in_;
    size_t end_;
    size_t at_ = 0;
};

// An event's first number: (frames since the last event << 6) | (code << 3) | slot. The codes are
// Event::Kind's, and two more for a press or a release where the pointer last was; a slot of 7
// means the pointer's number follows in a byte of its own.
constexpr uint64_t kDownSame = 6, kUpSame = 7;
constexpr uint8_t kSlotEscape = 7;

// Each pointer's position starts at the middle of the screen.
constexpr int32_t kStartX = 270 * 8, kStartY = 480 * 8;

bool validDate(uint32_t d) {
    const uint32_t year = d / 10000, month = d / 100 % 100, day = d % 100;
    return year >= 2000 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

int32_t toUnits(float logical) {
    if (!std::isfinite(logical)) return 0;
    const float limited = std::fmax(-kPositionLimit, std::fmin(kPositionLimit, logical));
    return int32_t(std::lround(limited / kPositionUnit));
}

float fromUnits(int32_t units) { return float(units) * kPositionUnit; }

std::string encode(const Replay& r) {
    Writer w;
    for (char c : kMagic) w.byte(uint8_t(c));
    w.byte(kFormatVersion);
    w.varint(r.contentVersion);
    w.byte(r.daily ? 1 : 0);
    w.varint(r.dailyDate);
    w.fixed(r.random.seed, 8);
    w.fixed(r.random.state, 8);
    w.fixed(r.random.inc, 8);
    w.varint(zigzag(r.startCoins));
    w.fixed(floatBits(r.startBest), 4);
    w.byte(r.skin);
    w.varint(r.frames);
    w.byte(uint8_t(r.ending));
    w.varint(r.events.size());
    uint32_t frame = 0;
    std::array<int32_t, kMaxPointers> px{}, py{};
    px.fill(kStartX);
    py.fill(kStartY);
    for (const Event& e : r.events) {
        const uint64_t delta = e.frame - frame;
        frame = e.frame;
        const bool pointer = e.kind == Event::Kind::Down || e.kind == Event::Kind::Move || e.kind == Event::Kind::Up;
        const uint8_t p = pointer ? e.pointer : 0;
        const bool same = pointer && e.kind != Event::Kind::Move && e.x == px[p] && e.y == py[p];
        uint64_t code = uint64_t(e.kind);
        if (same) code = e.kind == Event::Kind::Down ? kDownSame : kUpSame;
        const uint64_t slot = p < kSlotEscape ? p : kSlotEscape;
        w.varint((delta << 6) | (code << 3) | slot);
        if (pointer && slot == kSlotEscape) w.byte(p);
        if (pointer && !same) {
            w.varint(zigzag(e.x - px[p]));
            w.varint(zigzag(e.y - py[p]));
            px[p] = e.x;
            py[p] = e.y;
        }
        if (e.kind == Event::Kind::Key) w.byte(uint8_t(e.key << 1) | (e.down ? 1 : 0));
    }
    w.fixed(r.finalHash, 8);
    w.fixed(floatBits(r.height), 4);
    w.fixed(floatBits(r.highest), 4);
    w.varint(zigzag(r.coins));
    w.fixed(crc32(w.out, w.out.size()), 4);
    return w.out;
}

bool decode(const std::string& bytes, Replay& out, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (bytes.size() > kMaxFileBytes) return fail("the replay is larger than 1 MiB");
    if (bytes.size() < 5 || std::memcmp(bytes.data(), kMagic, 4) != 0) return fail("this is not a replay");
    if (uint8_t(bytes[4]) != kFormatVersion)
        return fail("the replay is of format " + std::to_string(uint8_t(bytes[4])) + "; this game reads format " +
                    std::to_string(kFormatVersion));
    if (bytes.size() < 4 + 1 + 4) return fail("the replay is cut short");
    const size_t body = bytes.size() - 4;
    uint64_t check = 0;
    {
        Reader tail(bytes, bytes.size());
        for (size_t i = 0; i < body; ++i) {
            uint8_t skip;
            tail.byte(skip);
        }
        tail.fixed(check, 4);
    }
    if (crc32(bytes, body) != uint32_t(check)) return fail("the replay is damaged (its check does not match)");

    // From here on the bytes are as written, but by whom is unknown: every value is checked.
    const std::string cut = "the replay is damaged (cut short inside)";
    Reader r(bytes, body);
    Replay x;
    uint8_t b = 0;
    uint32_t v = 0;
    uint64_t u = 0;
    for (int i = 0; i < 5; ++i) r.byte(b);
    if (!r.varint(x.contentVersion)) return fail(cut);
    if (!r.byte(b)) return fail(cut);
    if (b > 1) return fail("the replay is damaged (unknown flags)");
    x.daily = b == 1;
    if (!r.varint(x.dailyDate)) return fail(cut);
    if (x.daily != (x.dailyDate != 0) || (x.daily && !validDate(x.dailyDate)))
        return fail("the replay is damaged (its daily date)");
    if (!r.fixed(x.random.seed, 8) || !r.fixed(x.random.state, 8) || !r.fixed(x.random.inc, 8)) return fail(cut);
    if ((x.random.inc & 1u) == 0) return fail("the replay is damaged (its generator)");
    if (!r.varint(v)) return fail(cut);
    x.startCoins = unzigzag(v);
    if (!r.fixed(u, 4)) return fail(cut);
    x.startBest = bitsFloat(uint32_t(u));
    if (!std::isfinite(x.startBest)) return fail("the replay is damaged (its best height)");
    if (!r.byte(x.skin)) return fail(cut);
    if (x.skin > 6) return fail("the replay is damaged (its skin)");
    if (!r.varint(x.frames)) return fail(cut);
    if (x.frames > kMaxFrames) return fail("the replay is longer than an hour");
    if (!r.byte(b)) return fail(cut);
    if (b > uint8_t(Ending::Left)) return fail("the replay is damaged (how it ended)");
    x.ending = Ending(b);
    uint32_t count = 0;
    if (!r.varint(count)) return fail(cut);
    // Every event takes a byte at least: a count beyond the bytes is a lie, not a reason to allocate.
    if (count > body - r.at()) return fail("the replay is damaged (its count of events)");
    x.events.reserve(count);
    uint32_t frame = 0;
    std::array<int32_t, kMaxPointers> px{}, py{};
    px.fill(kStartX);
    py.fill(kStartY);
    const int32_t limit = toUnits(kPositionLimit);
    for (uint32_t i = 0; i < count; ++i) {
        Event e;
        if (!r.varint(v)) return fail(cut);
        const uint32_t slot = v & 7u, code = (v >> 3) & 7u, delta = v >> 6;
        if (delta > x.frames || frame + delta >= x.frames) return fail("the replay is damaged (an event after its end)");
        frame += delta;
        e.frame = frame;
        const bool same = code == kDownSame || code == kUpSame;
        e.kind = code == kDownSame ? Event::Kind::Down : code == kUpSame ? Event::Kind::Up : Event::Kind(code);
        const bool pointer = e.kind == Event::Kind::Down || e.kind == Event::Kind::Move || e.kind == Event::Kind::Up;
        if (!pointer && slot != 0) return fail("the replay is damaged (an event of no pointer names one)");
        if (pointer) {
            e.pointer = uint8_t(slot);
            if (slot == kSlotEscape && !r.byte(e.pointer)) return fail(cut);
            if (e.pointer >= kMaxPointers || (slot == kSlotEscape && e.pointer < kSlotEscape))
                return fail("the replay is damaged (a pointer)");
            if (!same) {
                uint32_t dx = 0, dy = 0;
                if (!r.varint(dx) || !r.varint(dy)) return fail(cut);
                const int64_t nx = int64_t(px[e.pointer]) + unzigzag(dx), ny = int64_t(py[e.pointer]) + unzigzag(dy);
                if (nx < -limit || nx > limit || ny < -limit || ny > limit)
                    return fail("the replay is damaged (a position off the screen)");
                px[e.pointer] = int32_t(nx);
                py[e.pointer] = int32_t(ny);
            }
            e.x = px[e.pointer];
            e.y = py[e.pointer];
        }
        if (e.kind == Event::Kind::Key) {
            if (!r.byte(b)) return fail(cut);
            if ((b >> 1) >= kKeyCount) return fail("the replay is damaged (a key)");
            e.key = uint8_t(b >> 1);
            e.down = (b & 1u) != 0;
        }
        x.events.push_back(e);
    }
    if (!r.fixed(x.finalHash, 8)) return fail(cut);
    if (!r.fixed(u, 4)) return fail(cut);
    x.height = bitsFloat(uint32_t(u));
    if (!r.fixed(u, 4)) return fail(cut);
    x.highest = bitsFloat(uint32_t(u));
    if (!std::isfinite(x.height) || !std::isfinite(x.highest)) return fail("the replay is damaged (its heights)");
    if (!r.varint(v)) return fail(cut);
    x.coins = unzigzag(v);
    if (r.at() != body) return fail("the replay is damaged (bytes after its end)");
    out = std::move(x);
    return true;
}

namespace {
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
}

std::string toBase64Url(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                           uint32_t(uint8_t(bytes[i + 2]));
        for (int k = 3; k >= 0; --k) out.push_back(kBase64Url[(n >> (6 * k)) & 63u]);
    }
    const size_t left = bytes.size() - i;
    if (left > 0) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (left == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out.push_back(kBase64Url[(n >> 18) & 63u]);
        out.push_back(kBase64Url[(n >> 12) & 63u]);
        if (left == 2) out.push_back(kBase64Url[(n >> 6) & 63u]);
    }
    return out;
}

bool fromBase64Url(const std::string& text, std::string& bytes) {
    if (text.size() % 4 == 1) return false;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t n = 0;
    int bits = 0;
    for (char c : text) {
        const char* at = std::strchr(kBase64Url, c);
        if (c == '\0' || at == nullptr) return false;
        n = (n << 6) | uint32_t(at - kBase64Url);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((n >> bits) & 0xffu));
        }
    }
    // The bits left over must be zero, or two texts would give the same bytes.
    if ((n & ((1u << bits) - 1u)) != 0) return false;
    bytes = std::move(out);
    return true;
}

}  // namespace replay
