#pragma once
// The store's answers to the player: a ring and a check on the selected skin, the select buttons
// of skins not owned shown disabled.

#include <array>
#include <vector>

#include "platform/core/cues.h"
#include "platform/world/components.h"
#include "platform/world/object.h"
#include "platform/world/scene.h"
#include "platform/world/widgets.h"

namespace feedback {

class StoreMarks : public eng::ComponentOf<StoreMarks> {
public:
    /// The select buttons of skins 0..6.
    std::array<eng::Ref<eng::Button>, 7> selectButtons;
    /// Where each skin's picture is on screen, skin 0 first.
    std::array<eng::RectF, 7> resimyerleri{};
    /// The ring and check laid over the selected skin's picture.
    eng::ObjectRef selectionMark;

    void startUp() override;
    void frameUpdate() override { refresh(); }

private:
    /// From the store's saved state: which select buttons answer, where the marks stand.
    void refresh();

    eng::Cues::Listening listening_;
};

/// Builds the store's marks into s, over the skins' pictures "başlangıçtopu" and
/// "markettopresimkilit1" … "markettopresimkilit6" and by the select buttons; call it last.
StoreMarks& forStore(eng::Scene& s);

}  // namespace feedback
