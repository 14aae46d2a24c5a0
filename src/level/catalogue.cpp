/*
 * Holds the tables that decide which block a climb meets at which camera height and what stands on
 * it. Each of the sixteen rules ties a band to a template and to the windows in which a copy
 * carries one of the template's children, and the pass puts rules and resets in the order a frame
 * runs them. A window switches its child on in the shared template, so the reset later in the pass
 * is what keeps that child off the copies that follow. byBand collects the same rules again, as
 * pointers sorted by height.
 */
#include "level/catalogue.h"

#include <algorithm>

namespace level::catalogue {

namespace {
using P = prefabyükle;
constexpr Placement three = Placement::ThreeLanes;
constexpr Placement one = Placement::OneLane;
}  // namespace

// clang-format off
//                            rule                    band        template                   placement
const BlockRule Blok1mor{            "Blok1mor",             6,  36, &P::morblok1,            three, {
    {  6,   7, &P::dikenmorblok1,            3},  // spike
    {  9,  10, &P::dikenmorblok1,            1},  // spike
    { 10,  11, &P::altın1,                   4},  // coins
}};
// Neighbouring bands share a bound and both ends count, so a camera height of exactly 36 fits
// Blok1mor as well as this rule; the pass runs Blok1mor first and this rule takes over just above.
// The child number also picks the spot on the block: hazard child 1 sits toward the right end and
// child 2 toward the left, so the spikes at 37 and at 40 are on opposite sides.
const BlockRule Blok1mavi{           "Blok1mavi",           36,  66, &P::maviblok1,           three, {
    { 37,  38, &P::dikenmaviblok1,           1},  // spike
    { 40,  41, &P::dikenmaviblok1,           2},  // spike
    { 50,  51, &P::dikenmaviblok1,           1},  // spike
    { 53,  54, &P::altın2,                   3},  // coins
    { 60,  61, &P::dikenmaviblok1,           2},  // spike
}};
// None of these windows overlap, so a copy carries at most one thing from the list: the spike at
// 73, the life at 80.5, nothing at 78.
const BlockRule Blok1kırmızı{        "Blok1kırmızı",        66,  96, &P::kırmızıblok1,        three, {
    { 68,  70, &P::altın3,                   3},  // coins
    { 72,  74, &P::dikenkırmızıblok1,        1},  // spike
    { 80,  81, &P::hakkırmızıblok1,          2},  // extra life
    { 85,  86, &P::dikenkırmızıblok1,        1},  // spike
    { 90,  91, &P::dikenkırmızıblok1,        1},  // spike
}};
// At 126 the higher band wins, because the pass runs Blok2k_m before this rule. The chest is
// therefore carried by copies made from 125 up to, but not at, 126.
const BlockRule Blok1yeşil{          "Blok1yeşil",          96, 126, &P::yeşilblok1,          three, {
    { 97,  98, &P::altın4,                   3},  // coins
    {100, 101, &P::dikenyeşilblok1,          1},  // spike
    {105, 106, &P::altın4,                   3},  // coins
    {110, 112, &P::dikenyeşilblok1,          1},  // spike
    {120, 121, &P::hakyeşilblok1,            2},  // extra life
    {125, 126, &P::altındolusandık1,         4},  // gold chest
}};
// The three coin windows name the same child, so the single reset of altın5 child 3 serves them
// all. A window with a new child number would need a reset of its own.
const BlockRule Blok2k_m{            "Blok2k_m",           126, 156, &P::k_mblok2,            three, {
    {127, 128, &P::dikenk_mblok2,            1},  // spike
    {130, 131, &P::dikenk_mblok2,            1},  // spike
    {135, 136, &P::dikenk_mblok2,            2},  // spike
    {140, 141, &P::altın5,                   3},  // coins
    {146, 147, &P::altın5,                   3},  // coins
    {150, 151, &P::altın5,                   3},  // coins
}};
// The parts have to belong to the rule's own template: altın6 and dikenm_pblok2 hang under
// m_pblok2, so they go along when it is copied. A child switched on under another template would
// not show on this copy.
const BlockRule Blok2m_p{            "Blok2m_p",           156, 186, &P::m_pblok2,            three, {
    {157, 158, &P::altın6,                   2},  // coins
    {160, 161, &P::dikenm_pblok2,            1},  // spike
    {162, 163, &P::altın6,                   2},  // coins
    {165, 166, &P::altın6,                   2},  // coins
    {173, 175, &P::dikenm_pblok2,            1},  // spike
    {180, 181, &P::dikenm_pblok2,            1},  // spike
    {183, 184, &P::altın6,                   2},  // coins
}};
// Two windows meet at 210, so a copy made at exactly that height carries both the coin and the
// bomb. They stay apart because coin child 3 is near the middle (-0.05 of the half width) and
// hazard child 1 near the right end (0.65).
const BlockRule Blok2p_t{            "Blok2p_t",           186, 216, &P::p_tblok2,            three, {
    {187, 188, &P::altın7,                   3},  // coins
    {200, 201, &P::bombap_tblok2,            1},  // bomb
    {202, 203, &P::altın7,                   3},  // coins
    {204, 205, &P::hakp_tblok2,              2},  // extra life
    {207, 208, &P::altın7,                   3},  // coins
    {209, 210, &P::altın7,                   3},  // coins
    {210, 211, &P::bombap_tblok2,            1},  // bomb
}};
// Chest child 5 (0.56) and bomb child 1 (0.65) share the right end of the block, so their windows
// must not overlap; the bomb window just before the chest uses child 2, on the left.
const BlockRule Blok2y_m{            "Blok2y_m",           216, 246, &P::y_mblok2,            three, {
    {217, 218, &P::bombay_mblok2,            2},  // bomb
    {220, 221, &P::bombay_mblok2,            1},  // bomb
    {223, 224, &P::altın8,                   4},  // coins
    {226, 227, &P::altın8,                   4},  // coins
    {230, 231, &P::bombay_mblok2,            1},  // bomb
    {233, 234, &P::altın8,                   4},  // coins
    {236, 237, &P::altın8,                   4},  // coins
    {240, 241, &P::bombay_mblok2,            2},  // bomb
    {243, 244, &P::altındolusandık2,         5},  // gold chest
}};
const BlockRule Blok3mor{            "Blok3mor",           246, 276, &P::morblok3,            three, {
    {247, 249, &P::bombamorblok3,            1},  // bomb
    {251, 253, &P::altın9,                   4},  // coins
    {255, 256, &P::hakmorblok3,              2},  // extra life
    {258, 259, &P::bombamorblok3,            3},  // bomb
    {262, 264, &P::altın9,                   4},  // coins
    {265, 266, &P::hakmorblok3,              2},  // extra life
}};
// The rule is spelled çizigili and its template çizgili, here and in the two other rules of this
// kind, so a search for one spelling misses the other.
const BlockRule Blok4çizigilibeyaz{  "Blok4çizigilibeyaz",  276, 306, &P::çizgilibeyazblok4,   three, {
    {277, 278, &P::altın14,                  3},  // coins
    {280, 281, &P::bombaçizgilibeyazblok4,   1},  // bomb
    {282, 283, &P::altın14,                  3},  // coins
    {288, 289, &P::bombaçizgilibeyazblok4,   1},  // bomb
    {295, 296, &P::bombaçizgilibeyazblok4,   1},  // bomb
    {302, 303, &P::hakçizgilibeyazblok4,     2},  // extra life
}};
const BlockRule Blok4çizigilituruncu{"Blok4çizigilituruncu",306, 336, &P::çizgilituruncublok4, three, {
    {307, 309, &P::altın15,                  2},  // coins
    {310, 311, &P::bombaçizgilituruncublok4, 1},  // bomb
    {312, 314, &P::altın15,                  2},  // coins
    {316, 317, &P::bombaçizgilituruncublok4, 1},  // bomb
    {322, 323, &P::bombaçizgilituruncublok4, 1},  // bomb
    {330, 331, &P::bombaçizgilituruncublok4, 1},  // bomb
}};
// The bound 336 goes to this rule and not to Blok4çizigilituruncu below it, since the pass runs
// this one first.
const BlockRule Blok3açıkm_y{        "Blok3açıkm_y",       336, 366, &P::açıkm_yblok3,        three, {
    {337, 338, &P::altın12,                  4},  // coins
    {340, 341, &P::bombaaçıkm_yblok3,        1},  // bomb
    {342, 343, &P::altın12,                  4},  // coins
    {345, 347, &P::bombaaçıkm_yblok3,        1},  // bomb
    {350, 351, &P::altın12,                  4},  // coins
    {360, 361, &P::altın12,                  4},  // coins
}};
const BlockRule Blok3t_m{            "Blok3t_m",           366, 396, &P::t_mblok3,            three, {
    {368, 369, &P::bombat_mblok3,            1},  // bomb
    {371, 372, &P::altın13,                  2},  // coins
    {373, 374, &P::altın13,                  2},  // coins
    {375, 376, &P::bombat_mblok3,            1},  // bomb
    {377, 379, &P::altın13,                  2},  // coins
    {380, 381, &P::bombat_mblok3,            1},  // bomb
    {395, 396, &P::altındolusandık3,         3},  // gold chest
}};
// Running ahead of Blok3t_m in the pass, this rule takes a height of exactly 396, where that
// rule's chest window ends. Its own windows hold coins and no hazard.
const BlockRule Blok3pembe{          "Blok3pembe",         396, 426, &P::pembeblok3,          one, {
    {400, 408, &P::altın10,                  1},  // coins
    {410, 425, &P::altın10,                  1},  // coins
}};
const BlockRule Blok3m_y{            "Blok3m_y",           426, 456, &P::m_yblok3,            one, {
    {430, 445, &P::altın11,                  1},  // coins
    {448, 454, &P::altın11,                  1},  // coins
}};
// No rule reaches above 486. At exactly 480 a copy carries both the coin and the bomb, as the two
// windows share that bound.
const BlockRule Blok4çizigiliyeşil{  "Blok4çizigiliyeşil",  456, 486, &P::çizgiliyeşilblok4,   three, {
    {458, 459, &P::bombaçizgiliyeşilblok4,   1},  // bomb
    {461, 463, &P::altın16,                  2},  // coins
    {464, 465, &P::bombaçizgiliyeşilblok4,   1},  // bomb
    {466, 467, &P::altın16,                  2},  // coins
    {468, 469, &P::bombaçizgiliyeşilblok4,   1},  // bomb
    {470, 480, &P::altın16,                  2},  // coins
    {480, 481, &P::bombaçizgiliyeşilblok4,   1},  // bomb
    {485, 486, &P::altındolusandık4,         3},  // gold chest
}};

constexpr std::array<Step, 63> pass = {{
    Blok1mor, Blok1mavi, Blok2k_m, Blok2m_p, Blok2p_t, Blok1kırmızı, Blok1yeşil, Blok2y_m,
    Blok3mor, Blok3pembe, Blok3m_y,
    Blok3açıkm_y,         {&P::bombaaçıkm_yblok3, 1},
    Blok3t_m,             {&P::bombat_mblok3, 1},
    Blok4çizigilibeyaz,   {&P::bombaçizgilibeyazblok4, 1},
    Blok4çizigilituruncu, {&P::bombaçizgilituruncublok4, 1},
    Blok4çizigiliyeşil,   {&P::bombaçizgiliyeşilblok4, 1},
    // Every child a window switches on is reset in the pass; three are switched on by no window
    // (dikenmorblok1 2, bombaaçıkm_yblok3 3, hakaçıkm_yblok3 2).
    {&P::dikenmorblok1, 2},       {&P::dikenmaviblok1, 1},   {&P::dikenkırmızıblok1, 1},
    {&P::dikenyeşilblok1, 1},     {&P::dikenk_mblok2, 1},    {&P::dikenm_pblok2, 1},
    {&P::bombap_tblok2, 1},       {&P::bombay_mblok2, 1},    {&P::bombamorblok3, 1},
    {&P::hakkırmızıblok1, 2},     {&P::hakyeşilblok1, 2},    {&P::hakp_tblok2, 2},
    {&P::hakmorblok3, 2},         {&P::hakaçıkm_yblok3, 2},  {&P::hakçizgilibeyazblok4, 2},
    {&P::dikenmorblok1, 3},       {&P::dikenmaviblok1, 2},   {&P::dikenmorblok1, 1},
    {&P::dikenk_mblok2, 2},       {&P::bombay_mblok2, 2},    {&P::bombamorblok3, 3},
    {&P::bombaaçıkm_yblok3, 3},   {&P::altın10, 1},          {&P::altın11, 1},
    {&P::altın1, 4},              {&P::altın2, 3},           {&P::altın3, 3},
    {&P::altın4, 3},              {&P::altın5, 3},           {&P::altın6, 2},
    {&P::altın7, 3},              {&P::altın8, 4},           {&P::altın9, 4},
    {&P::altın12, 4},             {&P::altın13, 2},          {&P::altın14, 3},
    {&P::altın15, 2},             {&P::altın16, 2},          {&P::altındolusandık1, 4},
    {&P::altındolusandık2, 5},    {&P::altındolusandık3, 3}, {&P::altındolusandık4, 3},
}};
// clang-format on

static_assert(std::count_if(pass.begin(), pass.end(), [](const Step& s) { return s.rule != nullptr; }) == 16,
              "the pass runs each of the sixteen rules once");

namespace {
// Takes the rules in pass order and sorts them by lower bound. No two bounds are equal, so the
// result has just one possible order, and rules[i] starts at 6 + 30 * i: index 4 is Blok2k_m at
// 126.
std::array<const BlockRule*, 16> byBand() {
    std::array<const BlockRule*, 16> out{};
    // Nothing checks this iterator against the end; the assertion that the pass holds sixteen
    // rules keeps it inside the array, and also leaves no null pointer for the sort to read
    // through.
    auto next = out.begin();
    for (const Step& s : pass)
        if (s.rule) *next++ = s.rule;
    std::sort(out.begin(), out.end(), [](const BlockRule* a, const BlockRule* b) { return a->low < b->low; });
    return out;
}
}  // namespace

// Must stay below the rules: byBand reads their bounds during startup, and objects of one file are
// initialised in the order they are written. A static initialiser in another file may run before
// this one and find it still empty.
const std::array<const BlockRule*, 16> rules = byBand();

}  // namespace level::catalogue
