#pragma once
// What each saved key may hold when the preference file is loaded: its type, and for the coins,
// the lives and the heights (the run's records' too) a range. A value that breaks its rule reads as
// absent (the file as it was is kept beside it); the skin number and the markers are taken as they
// are, whatever the number, since the game already ignores numbers it has no skin for.

#include <limits>
#include <vector>

#include "platform/storage/prefs.h"
#include "save/keys.h"

namespace keys {

/// Heights lie within this many metres of 0 (the column is some 500 high).
inline constexpr double kFarthestHeight = 1e6;

inline std::vector<eng::PrefRule> rules() {
    using Kind = eng::PrefRule::Kind;
    constexpr double kLargest = double(std::numeric_limits<int32_t>::max());
    constexpr double kSmallest = double(std::numeric_limits<int32_t>::min());
    std::vector<eng::PrefRule> list = {
        {başlangıçhakkı, Kind::Int, 0.0, kLargest},
        {altınıkaydet, Kind::Int, 0.0, kLargest},
        {enyüksekskor, Kind::Float, -kFarthestHeight, kFarthestHeight},
        {eskiskor, Kind::Float, -kFarthestHeight, kFarthestHeight},
        {koşutepesi, Kind::Float, -kFarthestHeight, kFarthestHeight},
        {koşualtını, Kind::Int, 0.0, kLargest},
        {enyüksektırmanış, Kind::Float, -kFarthestHeight, kFarthestHeight},
    };
    for (const char* key : {topdeğişti, topalındı, top1alındı, top2alındı, top3alındı, top4alındı, top5alındı,
                            top6alındı, marketegirildi})
        list.push_back({key, Kind::Int, kSmallest, kLargest});
    return list;
}

}  // namespace keys
