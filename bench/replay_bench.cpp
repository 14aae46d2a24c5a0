// The replays' figures:
//   ReplayDemoClimb:   the demo player's first run from the menu (seed TOPKULE_REPLAY_SEED,
//                      default 7), recorded until it is over or the camera reaches the top; counters:
//                      its frames, the file's bytes, bytes per minute of play, the link's
//                      characters (#replay= and the file deflated raw, in base64url, as the page
//                      makes it), and the frames per second of its headless check in-process.
//                      With TOPKULE_REPLAY_OUT set the file is written there (bench/run.sh times
//                      the program's own check of it).
//   ReplayHumanClimbs: the human-like player's first runs, seeds 1..TOPKULE_REPLAY_HUMANS (default
//                      5), each at most three minutes; counters: bytes per minute over them all
//                      and the most of any one.
// The recording's and the ghost's cost per frame are LimitRecordingShare and LimitGhostShare in
// limits_bench.cpp.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "replay/playback.h"
#include "support/recorded_climb.h"

namespace {

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return *end == '\0' && n > 0 ? n : fallback;
}

/// Raw deflate (RFC 1951) at the best compression, as the page's CompressionStream makes it.
std::string deflateRaw(const std::string& bytes) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, uLong(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

double perMinute(double bytes, double frames) { return frames > 0 ? bytes / (frames / 3600.0) : 0.0; }

void ReplayDemoClimb(benchmark::State& state) {
    const uint64_t seed = uint64_t(envNumber("TOPKULE_REPLAY_SEED", 7));
    for (auto _ : state) {
        demo::Player player;
        const auto r = benchsupport::recordFirstRun(player, seed, 60 * 60 * 30);
        if (!r) {
            state.SkipWithError("no run was recorded");
            return;
        }
        const std::string file = replay::encode(*r);
        const std::string link = "#replay=" + replay::toBase64Url(deflateRaw(file));
        if (const char* out = std::getenv("TOPKULE_REPLAY_OUT"); out && *out)
            std::ofstream(out, std::ios::binary) << file;
        replay::Playback p(*r);
        const auto t0 = std::chrono::steady_clock::now();
        const replay::Outcome o = p.playToEnd();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (o.hash != r->finalHash) state.SkipWithError("the replay played another run");
        state.counters["frames"] = r->frames;
        state.counters["events"] = double(r->events.size());
        state.counters["file bytes"] = double(file.size());
        state.counters["bytes per minute"] = perMinute(double(file.size()), r->frames);
        state.counters["link chars"] = double(link.size());
        state.counters["height"] = r->height;
        state.counters["verify fps"] = s > 0 ? o.frames / s : 0.0;
    }
}
BENCHMARK(ReplayDemoClimb)->Iterations(1)->Unit(benchmark::kSecond);

void ReplayHumanClimbs(benchmark::State& state) {
    const long seeds = envNumber("TOPKULE_REPLAY_HUMANS", 5);
    for (auto _ : state) {
        double bytes = 0, frames = 0, worst = 0, events = 0;
        for (long seed = 1; seed <= seeds; ++seed) {
            demo::HumanPlayer player(uint64_t(seed) * 7919u);
            const auto r = benchsupport::recordFirstRun(player, uint64_t(seed), 60 * 60 * 3);
            if (!r) {
                state.SkipWithError("no run was recorded");
                return;
            }
            const double b = double(replay::encode(*r).size());
            bytes += b;
            frames += r->frames;
            events += double(r->events.size());
            worst = std::max(worst, perMinute(b, r->frames));
        }
        state.counters["bytes per minute"] = perMinute(bytes, frames);
        state.counters["worst bytes per minute"] = worst;
        state.counters["minutes"] = frames / 3600.0;
        state.counters["events per minute"] = perMinute(events, frames);
    }
}
BENCHMARK(ReplayHumanClimbs)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
