#pragma once
// The ball store: shows the coin balance, sells the six skins in a fixed order and lets the
// player pick any owned skin (or the starting ball) for the menu and the run.

#include <array>
#include <cstdint>
#include <string>

#include "platform/render/sprite.h"
#include "platform/world/object.h"
#include "platform/world/routine.h"
#include "platform/world/widgets.h"

class market : public eng::ComponentOf<market> {
public:
    market();

    /// Price in coins of skin n (1..6); skin 0 is not sold.
    static constexpr std::array<int32_t, 7> fiyatlar = {0, 100, 200, 500, 1000, 5000, 10000};

    // --- fields, in declaration order; public ones are wired by the scene author ---
private:
    int32_t altınsayısı = 0;

public:
    eng::Ref<eng::Text> altınsayısıtextimarket;
    eng::ObjectRef topmarketgösterimi;  ///< the preview ball: a sprite renderer
    eng::ObjectRef markettopresimkilit1, markettopresimkilit2, markettopresimkilit3, markettopresimkilit4,
        markettopresimkilit5, markettopresimkilit6;
    eng::SpriteRef topresimbaşlangıç;
    eng::SpriteRef topresim1, topresim2, topresim3, topresim4, topresim5, topresim6;
    eng::Ref<eng::Button> satınal1, satınal2, satınal3, satınal4, satınal5, satınal6;
    eng::ObjectRef satınalbuton1, satınalbuton2, satınalbuton3, satınalbuton4, satınalbuton5, satınalbuton6;
    eng::ObjectRef altınsimgesi1, altınsimgesi2, altınsimgesi3, altınsimgesi4, altınsimgesi5, altınsimgesi6;

private:
    int32_t top1alındı = 0, top2alındı = 0, top3alındı = 0, top4alındı = 0, top5alındı = 0, top6alındı = 0;
    int32_t topalındı = 0;
    int32_t topdeğişti = 0;
    int32_t marketegirildi = 0;
    std::string url;

public:
    // --- moments ---
    /// Probe, balance, ownership, and the owned skins shown unlocked.
    void startUp() override;
    /// The entry check, then the balance text and which skin is for sale.
    void frameUpdate() override;

    /// On the first frame after the menu's store button: the selected skin on the preview.
    void marketegirildimi();

    // --- buttons ---
    void Satınal1butonu();
    void Satınal2butonu();
    void Satınal3butonu();
    void Satınal4butonu();
    void Satınal5butonu();
    void Satınal6butonu();
    void Topbaşlangıçdeğişim();
    void Top1değişim();
    void Top2değişim();
    void Top3değişim();
    void Top4değişim();
    void Top5değişim();
    void Top6değişim();
    void Markettençık();

private:
    /// The fields of skin n (1..6) and its ownership key, one row of the skin table.
    struct Satır {
        eng::ObjectRef& kilit;
        eng::SpriteRef& resim;
        eng::Ref<eng::Button>& satınal;
        eng::ObjectRef& buton;
        eng::ObjectRef& simge;
        int32_t& alındı;
        const char* anahtar;
    };
    Satır satır(int n);
    bool sahip(int n) { return satır(n).alındı == n; }
    void satınal(int n);
    void seç(int n);
    void kaldır(eng::ObjectRef& o);
    void önizleme(const eng::SpriteRef& resim);

    eng::Routine internetbağlantıkontrolü();
};
