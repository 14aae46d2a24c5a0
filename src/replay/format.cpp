#include "replay/format.h"

#include <algorithm>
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
    void skip(size_t n) { at_ = std::min(end_, at_ + n); }

private:
    const std::string& in_;
    size_t end_;
    size_t at_ = 0;
};

// An event is an op, the frames since the event before, and for a pointer whose position is new
// to it, the pointer and the position. Most events of a climb are a finger going down on a button
// it pressed before and coming up where it went down a frame or a few later.
//   ops 0..11   pointer 0..3 down at the position it was at k = 0, 1, 2 positions ago (op = pointer * 3 + k)
//   ops 12..15  pointer 0..3 up where it is
//   op 16, 17, 18  down, move, up: the pointer's number, then its x and y as zigzag changes from
//                  where it is
//   ops 19..28  key (op - 19) / 2 pressed (odd op - 19) or let go
//   op 29       everything let go
//   op 30       the rewarded video gave the run back
//   op 31       the app went to the background or lost focus The numbers go through an adaptive binary range coder
//   (below).
constexpr uint32_t kOpBits = 5;
constexpr uint32_t kShortPointers = 4, kRecent = 3;
constexpr uint32_t kOpUp = 12, kOpDownAt = 16, kOpMoveAt = 17, kOpUpAt = 18, kOpKey = 19, kOpReleaseAll = 29,
                   kOpRevive = 30, kOpBackground = 31, kOpNone = 32;

// ---- the range coder ----------------------------------------------------------------------------
// Each bit is coded with a probability of being 0 in 11 bits, which moves a 32nd of the way
// towards what it saw: integers only, so every build codes and decodes the same bytes.
constexpr uint32_t kProbBits = 11, kProbOne = 1u << kProbBits, kMoveBits = 5, kTop = 1u << 24;

class RangeEncoder {
public:
    uint32_t bit(uint16_t& p, uint32_t b) {
        const uint32_t bound = (range_ >> kProbBits) * p;
        if (b == 0) {
            range_ = bound;
            p = uint16_t(p + ((kProbOne - p) >> kMoveBits));
        } else {
            low_ += bound;
            range_ -= bound;
            p = uint16_t(p - (p >> kMoveBits));
        }
        while (range_ < kTop) {
            range_ <<= 8;
            shiftLow();
        }
        return b;
    }
    std::string finish() {
        for (int i = 0; i < 5; ++i) shiftLow();
        return std::move(out_);
    }

private:
    void shiftLow() {
        if (uint32_t(low_) < 0xff000000u || (low_ >> 32) != 0) {
            const uint8_t carry = uint8_t(low_ >> 32);
            uint8_t b = cache_;
            do {
                out_.push_back(char(uint8_t(b + carry)));
                b = 0xff;
            } while (--pending_ != 0);
            cache_ = uint8_t(low_ >> 24);
        }
        ++pending_;
        low_ = (low_ & 0x00ffffffu) << 8;
    }
    uint64_t low_ = 0;
    uint32_t range_ = 0xffffffffu;
    uint8_t cache_ = 0;
    uint64_t pending_ = 1;
    std::string out_;
};

class RangeDecoder {
public:
    /// Over bytes [at, end) of in; the first byte of a coded stream is always 0.
    RangeDecoder(const std::string& in, size_t at, size_t end) : in_(in), at_(at), end_(end) {
        ok_ = next() == 0;
        for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | next();
    }
    uint32_t bit(uint16_t& p, uint32_t) {
        const uint32_t bound = (range_ >> kProbBits) * p;
        uint32_t b;
        if (code_ < bound) {
            range_ = bound;
            p = uint16_t(p + ((kProbOne - p) >> kMoveBits));
            b = 0;
        } else {
            code_ -= bound;
            range_ -= bound;
            p = uint16_t(p - (p >> kMoveBits));
            b = 1;
        }
        while (range_ < kTop) {
            range_ <<= 8;
            code_ = (code_ << 8) | next();
        }
        return b;
    }
    /// False once it read past its bytes, or they did not begin as a coded stream does.
    bool ok() const { return ok_; }

private:
    uint32_t next() {
        if (at_ >= end_) {
            ok_ = false;
            return 0;
        }
        return uint8_t(in_[at_++]);
    }
    const std::string& in_;
    size_t at_, end_;
    uint32_t range_ = 0xffffffffu, code_ = 0;
    bool ok_ = true;
};

/// The probabilities the events are coded with, all starting at one half; the writer and the
/// reader move them alike.
struct Model {
    template <size_t N>
    using Tree = std::array<uint16_t, N>;
    static constexpr size_t kOps = 32;
    Model() {
        for (auto& t : op) t.fill(kProbOne / 2);
        for (auto& t : delta) t.fill(kProbOne / 2);
        for (auto& t : deltaLength) t.fill(kProbOne / 2);
        for (auto& t : length) t.fill(kProbOne / 2);
        pointer.fill(kProbOne / 2);
    }
    std::array<Tree<32>, kOps + 1> op;       // by the op before (kOps at the start)
    std::array<Tree<16>, kOps> delta;        // frames since the event before, 0..15, by op
    std::array<Tree<32>, kOps> deltaLength;  // past 15: the bit length of the rest, by op
    std::array<Tree<64>, 2> length;          // a position change's bit length, x and y
    Tree<32> pointer;

    /// `bits` bits of v through a bit tree, the high bit first.
    template <class Coder, size_t N>
    static uint32_t tree(Coder& c, Tree<N>& t, int bits, uint32_t v) {
        uint32_t m = 1;
        for (int i = bits - 1; i >= 0; --i) m = (m << 1) | c.bit(t[m], (v >> i) & 1u);
        return m - (1u << bits);
    }
    /// `bits` bits of v at even odds.
    template <class Coder>
    static uint32_t direct(Coder& c, int bits, uint32_t v) {
        uint32_t out = 0;
        for (int i = bits - 1; i >= 0; --i) {
            uint16_t half = kProbOne / 2;
            out = (out << 1) | c.bit(half, (v >> i) & 1u);
        }
        return out;
    }
    /// Any 32-bit number: its bit length through a tree, then the bits under its top one.
    template <class Coder, size_t N>
    static uint32_t number(Coder& c, Tree<N>& lengths, int lengthBits, uint32_t v) {
        int n = 0;
        while (n < 32 && (v >> n) != 0) ++n;
        n = int(tree(c, lengths, lengthBits, uint32_t(n)));
        if (n <= 1) return uint32_t(n);
        if (n > 32) n = 32;  // a reader's damaged length
        return (1u << (n - 1)) | direct(c, n - 1, v);
    }
    template <class Coder>
    uint32_t frames(Coder& c, uint32_t o, uint32_t v) {
        const uint32_t low = tree(c, delta[o], 4, v < 15 ? v : 15);
        if (low < 15) return low;
        return 15 + number(c, deltaLength[o], 5, v - 15);
    }
};

// Each pointer's position starts at the middle of the screen.
constexpr int32_t kStartX = 270 * 8, kStartY = 480 * 8;

/// A pointer's last distinct positions, the newest first, as writer and reader both keep them.
struct Recent {
    std::array<int32_t, kRecent> x{kStartX}, y{kStartY};
    uint32_t n = 1;
    /// The index of (px, py), or kRecent.
    uint32_t find(int32_t px, int32_t py) const {
        for (uint32_t i = 0; i < n; ++i)
            if (x[i] == px && y[i] == py) return i;
        return kRecent;
    }
    /// (px, py) becomes the newest.
    void use(int32_t px, int32_t py) {
        uint32_t i = find(px, py);
        if (i == kRecent) {
            i = n < kRecent ? n++ : kRecent - 1;
        }
        for (; i > 0; --i) {
            x[i] = x[i - 1];
            y[i] = y[i - 1];
        }
        x[0] = px;
        y[0] = py;
    }
};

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

namespace {

/// The events as the range coder writes them.
std::string codeEvents(const std::vector<Event>& events) {
    uint32_t frame = 0, before = kOpNone;
    std::array<Recent, kMaxPointers> at{};
    RangeEncoder c;
    Model m;
    for (const Event& e : events) {
        const uint32_t delta = e.frame - frame;
        frame = e.frame;
        auto op = [&](uint32_t o) {
            Model::tree(c, m.op[before == kOpNone ? Model::kOps : before], kOpBits, o);
            m.frames(c, o, delta);
            before = o;
        };
        switch (e.kind) {
            case Event::Kind::Down:
            case Event::Kind::Move:
            case Event::Kind::Up: {
                Recent& p = at[e.pointer];
                const uint32_t k = p.find(e.x, e.y);
                if (e.pointer < kShortPointers && e.kind == Event::Kind::Down && k < kRecent) {
                    op(e.pointer * kRecent + k);
                } else if (e.pointer < kShortPointers && e.kind == Event::Kind::Up && k == 0) {
                    op(kOpUp + e.pointer);
                } else {
                    op(e.kind == Event::Kind::Down ? kOpDownAt : e.kind == Event::Kind::Move ? kOpMoveAt : kOpUpAt);
                    Model::tree(c, m.pointer, 5, e.pointer);
                    Model::number(c, m.length[0], 6, zigzag(e.x - p.x[0]));
                    Model::number(c, m.length[1], 6, zigzag(e.y - p.y[0]));
                }
                p.use(e.x, e.y);
                break;
            }
            case Event::Kind::Key: op(kOpKey + e.key * 2u + (e.down ? 1u : 0u)); break;
            case Event::Kind::ReleaseAll: op(kOpReleaseAll); break;
            case Event::Kind::Revive: op(kOpRevive); break;
            case Event::Kind::Background: op(kOpBackground); break;
        }
    }
    return c.finish();
}

}  // namespace

std::string encode(const Replay& r) {
    Writer w;
    for (char c : kMagic) w.byte(uint8_t(c));
    w.byte(kFormatVersion);
    w.varint(r.contentVersion);
    w.byte(uint8_t((r.daily ? kFlagDaily : 0) | (r.lastFrameLeaving ? kFlagLastFrameLeaving : 0)));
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
    const std::string coded = codeEvents(r.events);
    w.varint(coded.size());
    w.out += coded;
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
    if ((b & ~(kFlagDaily | kFlagLastFrameLeaving)) != 0) return fail("the replay is damaged (unknown flags)");
    x.daily = (b & kFlagDaily) != 0;
    x.lastFrameLeaving = (b & kFlagLastFrameLeaving) != 0;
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
    if (count > kMaxEvents) return fail("the replay is damaged (its count of events)");
    uint32_t codedBytes = 0;
    if (!r.varint(codedBytes)) return fail(cut);
    if (codedBytes > body - r.at()) return fail(cut);
    const size_t codedAt = r.at();
    RangeDecoder c(bytes, codedAt, codedAt + codedBytes);
    Model m;
    uint32_t frame = 0, before = kOpNone;
    std::array<Recent, kMaxPointers> at{};
    const int32_t limit = toUnits(kPositionLimit);
    for (uint32_t i = 0; i < count && c.ok(); ++i) {
        Event e;
        const uint32_t op = Model::tree(c, m.op[before == kOpNone ? Model::kOps : before], kOpBits, 0);
        const uint32_t delta = m.frames(c, op, 0);
        before = op;
        if (delta > x.frames || frame + delta >= x.frames)
            return fail("the replay is damaged (an event after its end)");
        frame += delta;
        e.frame = frame;
        if (op < kOpDownAt) {
            const bool up = op >= kOpUp;
            e.kind = up ? Event::Kind::Up : Event::Kind::Down;
            e.pointer = uint8_t(up ? op - kOpUp : op / kRecent);
            const uint32_t k = up ? 0 : op % kRecent;
            Recent& p = at[e.pointer];
            if (k >= p.n) return fail("the replay is damaged (a position it never had)");
            e.x = p.x[k];
            e.y = p.y[k];
            p.use(e.x, e.y);
        } else if (op <= kOpUpAt) {
            e.kind = op == kOpDownAt ? Event::Kind::Down : op == kOpMoveAt ? Event::Kind::Move : Event::Kind::Up;
            e.pointer = uint8_t(Model::tree(c, m.pointer, 5, 0));
            const uint32_t dx = Model::number(c, m.length[0], 6, 0), dy = Model::number(c, m.length[1], 6, 0);
            Recent& p = at[e.pointer];
            const int64_t nx = int64_t(p.x[0]) + unzigzag(dx), ny = int64_t(p.y[0]) + unzigzag(dy);
            if (nx < -limit || nx > limit || ny < -limit || ny > limit)
                return fail("the replay is damaged (a position off the screen)");
            e.x = int32_t(nx);
            e.y = int32_t(ny);
            p.use(e.x, e.y);
        } else if (op < kOpReleaseAll) {
            e.kind = Event::Kind::Key;
            e.key = uint8_t((op - kOpKey) / 2);
            e.down = ((op - kOpKey) & 1u) != 0;
        } else if (op == kOpReleaseAll) {
            e.kind = Event::Kind::ReleaseAll;
        } else if (op == kOpRevive) {
            e.kind = Event::Kind::Revive;
        } else {
            e.kind = Event::Kind::Background;
        }
        x.events.push_back(e);
    }
    if (!c.ok()) return fail(cut);
    // One run has one coding: bytes the writer would not have written are not its.
    if (bytes.compare(codedAt, codedBytes, codeEvents(x.events)) != 0)
        return fail("the replay is damaged (its events are not as written)");
    r.skip(codedBytes);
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
        const uint32_t n =
            uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint32_t(uint8_t(bytes[i + 2]));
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
