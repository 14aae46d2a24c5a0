#pragma once
// The block spawner of the game scene: whenever the main camera has climbed 1.1 above the height
// of the last block, the block rule whose height band holds the camera height copies its block
// template at the spawner's own height. Just before the copy a rule may switch on hazards or
// pickups in that template for narrow height windows; the resets later in the same pass switch
// them off again, so exactly that one copy carries them. The rules' data and the pass itself, a
// table of its steps, are the catalogue (level/catalogue.h).

#include <cstdint>

#include "platform/world/components.h"
#include "platform/world/object.h"

namespace level {
struct BlockRule;
}

class prefabyükle : public eng::ComponentOf<prefabyükle> {
    // --- fields, in declaration order; the public ones are wired by the scene author ---
    float fark = 0.0f;  ///< camera height at the last copy (at start-up: the camera height then)
    // The last pass copied nothing, so it left every reset child off; the scene's count of tree
    // changes as that pass ended.
    bool settled_ = false;
    uint64_t settledAt_ = 0;

public:
    // The sixteen block templates.
    eng::ObjectRef morblok1, maviblok1, kırmızıblok1, yeşilblok1;
    eng::ObjectRef k_mblok2, m_pblok2, p_tblok2, y_mblok2;
    eng::ObjectRef morblok3, pembeblok3, m_yblok3, açıkm_yblok3, t_mblok3;
    eng::ObjectRef çizgilibeyazblok4, çizgilituruncublok4, çizgiliyeşilblok4;

    // The forty template parts: holders whose direct children are switched on and off by position.
    eng::ObjectRef dikenmorblok1, dikenmaviblok1, dikenkırmızıblok1, dikenyeşilblok1, dikenk_mblok2, dikenm_pblok2;
    eng::ObjectRef bombap_tblok2, bombay_mblok2, bombamorblok3, bombaaçıkm_yblok3, bombat_mblok3,
        bombaçizgilibeyazblok4, bombaçizgilituruncublok4, bombaçizgiliyeşilblok4;
    eng::ObjectRef hakyeşilblok1, hakp_tblok2, hakaçıkm_yblok3, hakmorblok3, hakkırmızıblok1, hakçizgilibeyazblok4;
    eng::ObjectRef altın1, altın2, altın3, altın4, altın5, altın6, altın7, altın8, altın9, altın10, altın11, altın12,
        altın13, altın14, altın15, altın16;
    eng::ObjectRef altındolusandık1, altındolusandık2, altındolusandık3, altındolusandık4;

    // --- moments ---
    void startUp() override;
    /// The per-frame pass: the catalogue's sixteen rules and 47 resets, in the pass table's order.
    void frameUpdate() override;

    /// Tests: the height of the last copy.
    float lastCopyHeight() const { return fark; }

private:
    /// A block rule, the mechanism every rule shares: band test, spacing test, windows, lane,
    /// copy, fark. h is the camera height.
    /// True when it copied.
    bool blokyap(const level::BlockRule& rule, float h);
    /// Switches child k of a template part off.
    void kapat(const eng::ObjectRef& part, int k);
    /// The main camera's world y.
    float cameraHeight() const;
};
