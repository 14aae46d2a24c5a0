#pragma once
// The thirteen keys of the preference store, and the three of a run's records beside them, spelt
// once here for the components that set them and the code that tests them.

#include <array>

// The keys of the preference store: the game's only saved progress. Every key keeps one value type;
// a key that was never written reads as 0 (0.0 for the floats) unless the reader passes a fallback.
namespace keys {

/// int: lives of the current run (3 at run start, down to 0; 1 after a rewarded revive).
inline constexpr const char* başlangıçhakkı = "başlangıçhakkı";
/// int: coin balance carried between runs and launches of the app.
inline constexpr const char* altınıkaydet = "altınıkaydet";
/// float: unrounded height in metres of the current run, as last recorded.
inline constexpr const char* enyüksekskor = "enyüksekskor";
/// float: best unrounded height in metres over all runs; only ever grows.
inline constexpr const char* eskiskor = "eskiskor";
/// int: selected skin, 0 for the starting ball, 1..6 for the store skins.
inline constexpr const char* topdeğişti = "topdeğişti";
/// int: number of the skin bought most recently (0..6), so also the count of skins bought.
inline constexpr const char* topalındı = "topalındı";
/// int: 1 once skin 1 is owned.
inline constexpr const char* top1alındı = "top1alındı";
/// int: 2 once skin 2 is owned.
inline constexpr const char* top2alındı = "top2alındı";
/// int: 3 once skin 3 is owned.
inline constexpr const char* top3alındı = "top3alındı";
/// int: 4 once skin 4 is owned.
inline constexpr const char* top4alındı = "top4alındı";
/// int: 5 once skin 5 is owned.
inline constexpr const char* top5alındı = "top5alındı";
/// int: 6 once skin 6 is owned.
inline constexpr const char* top6alındı = "top6alındı";
/// int: 1 from the menu's store button until the store has shown the selected skin, then 0.
inline constexpr const char* marketegirildi = "marketegirildi";

inline constexpr std::array<const char*, 13> all = {
    başlangıçhakkı, altınıkaydet, enyüksekskor, eskiskor,   topdeğişti, topalındı,      top1alındı,
    top2alındı,     top3alındı,   top4alındı,   top5alındı, top6alındı, marketegirildi,
};

// Keys beside the thirteen, for what a run shows of itself: the thirteen keep their meanings.

/// float: the highest height in metres, unrounded, that the run under way (or the last one) has
/// reached: its start height at the run's start, then whatever the ball climbs to.
inline constexpr const char* koşutepesi = "koşutepesi";
/// int: coins earned in the run under way (or the last one): 0 at the run's start, raised by every
/// coin and chest; a rewarded revive keeps the run, and so the count.
inline constexpr const char* koşualtını = "koşualtını";
/// float: the highest height in metres, unrounded, that any run has reached; only ever grows.
inline constexpr const char* enyüksektırmanış = "enyüksektırmanış";

inline constexpr std::array<const char*, 3> runRecords = {koşutepesi, koşualtını, enyüksektırmanış};

}  // namespace keys
