#pragma once
// The object tags that contacts are classified by, and the coin value of each paying tag: spelt
// once here for the scenes that give them, the components that test them and the demo player.

#include <array>
#include <cstdint>
#include <string_view>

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
