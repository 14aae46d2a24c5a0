#pragma once
// Bookkeeping for copying an object tree: every handle copied while a scope is open registers
// itself, and once the copy is complete those that point into the source tree are pointed into
// the copy. So a component that refers to its own block or its arrow marker refers to the copy's.

#include <unordered_map>
#include <vector>

#include "platform/world/object.h"

namespace eng {

class CloneScope {
public:
    CloneScope();
    ~CloneScope();
    CloneScope(const CloneScope&) = delete;
    CloneScope& operator=(const CloneScope&) = delete;

    static CloneScope* active();
    void mapObject(const Object* from, Object* to);
    void mapComponent(const Component* from, Component* to);
    /// Points every handle copied in this scope that targets a mapped source at its copy.
    void remap();

private:
    friend class ObjectRef;
    friend class ComponentRefBase;
    void forget(const void* ref);

    CloneScope* previous_;
    std::unordered_map<const Object*, Object*> objects_;
    std::unordered_map<const Component*, Component*> components_;
    std::vector<ObjectRef*> objectRefs_;
    std::vector<ComponentRefBase*> componentRefs_;
};

}  // namespace eng
