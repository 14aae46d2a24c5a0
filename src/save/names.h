#pragma once
// The names that the scenes, the components and the preference store must spell alike: the
// thirteen preference keys and the three of a run's records, the object tags that contacts are
// classified by, the coin value of each paying tag, and the four scenes with their build indices.
// A name written here once cannot drift apart between the code that sets it and the code that
// tests it.

#include <array>
#include <cstdint>
#include <string_view>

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

inline constexpr std::array<const char*, 3> tırmanış = {koşutepesi, koşualtını, enyüksektırmanış};

}  // namespace keys

namespace tags {

/// Solid ground or a platform: a contact start allows a jump, its end takes the jump away.
inline constexpr const char* zemin = "zemin";
/// Solid hazards: a contact start costs a life and knocks the ball aside.
inline constexpr const char* diken = "diken";
inline constexpr const char* bomba = "bomba";
/// Solid gold chests: they pay when the ball stops touching them.
inline constexpr const char* altındolusandık1 = "altındolusandık1";
inline constexpr const char* altındolusandık2 = "altındolusandık2";
inline constexpr const char* altındolusandık3 = "altındolusandık3";
inline constexpr const char* altındolusandık4 = "altındolusandık4";
/// Trigger pickups: an extra life, a placeable block and the four coins.
inline constexpr const char* hak = "hak";
inline constexpr const char* renklibloktopla = "renklibloktopla";
inline constexpr const char* altın1dolar = "altın1dolar";
inline constexpr const char* altın5dolar = "altın5dolar";
inline constexpr const char* altın10dolar = "altın10dolar";
inline constexpr const char* altın50dolar = "altın50dolar";
/// A dropped block that can still be moved, and a block fixed in place for good.
inline constexpr const char* renkliblok = "renkliblok";
inline constexpr const char* sabit = "sabit";

/// What a paying tag is worth in coins.
struct Ödeme {
    const char* etiket;
    int32_t altın;
};

/// The coins (triggers, paid on entry), cheapest first.
inline constexpr std::array<Ödeme, 4> altınlar = {{
    {altın1dolar, 1},
    {altın5dolar, 5},
    {altın10dolar, 10},
    {altın50dolar, 50},
}};

/// The chests (solid, paid when the ball leaves them), by chest number 1..4.
inline constexpr std::array<Ödeme, 4> sandıklar = {{
    {altındolusandık1, 50},
    {altındolusandık2, 100},
    {altındolusandık3, 500},
    {altındolusandık4, 1000},
}};

/// The coin value of a paying tag in one of the tables, or 0.
constexpr int32_t değeri(std::string_view etiket, const std::array<Ödeme, 4>& tablo) {
    for (const Ödeme& ö : tablo)
        if (etiket == ö.etiket) return ö.altın;
    return 0;
}

/// The dearest coin tag worth no more than value (a coin child of the column carries one value).
constexpr const char* altınEtiketi(int32_t value) {
    const char* etiket = altınlar.front().etiket;
    for (const Ödeme& ö : altınlar)
        if (value >= ö.altın) etiket = ö.etiket;
    return etiket;
}

}  // namespace tags

namespace cues {

// The moments of a run and of the screens that the sound and the effects answer (see
// platform/cues.h). A cue's value is what the moment is worth; its place, where it happened.
inline constexpr const char* jump = "jump";          ///< the jump force went in
inline constexpr const char* land = "land";          ///< the ball started touching ground
inline constexpr const char* coin = "coin";          ///< a coin picked up; value: its coins
inline constexpr const char* chest = "chest";        ///< a chest paid out; value: its coins
inline constexpr const char* hit = "hit";            ///< a spike or bomb; value: the lives left
inline constexpr const char* life = "life";          ///< an extra life; value: the lives now
inline constexpr const char* blockPickup = "block";  ///< a placeable block collected; value: the count
inline constexpr const char* blockFixed = "fixed";   ///< a dropped block let go and fixed for good
inline constexpr const char* purchase = "purchase";  ///< a skin bought in the store; value: its number
inline constexpr const char* select = "select";      ///< a skin chosen in the store; value: its number
inline constexpr const char* runEnd = "run-end";     ///< the last life lost; value: the run's height
inline constexpr const char* revive = "revive";      ///< the rewarded video gave the run back
inline constexpr const char* top = "top";            ///< the ball stands on the column's last block, once a run

}  // namespace cues

namespace sahneler {

/// A scene of the build: its name and its build index.
struct Sahne {
    const char* ad;
    int sıra;
};

inline constexpr Sahne anamenü{"anamenü", 0};
inline constexpr Sahne oyunsahnesi{"oyunsahnesi", 1};
inline constexpr Sahne market{"market", 2};
inline constexpr Sahne girişinternetkontrolü{"girişinternetkontrolü", 3};

/// In build order.
inline constexpr std::array<Sahne, 4> hepsi = {anamenü, oyunsahnesi, market, girişinternetkontrolü};

}  // namespace sahneler
