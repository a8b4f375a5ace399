#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
//
// Handles: how a component keeps another object (or a component of one) that may be destroyed
// while it is held. A handle remembers the object's id and the generation of ids it belongs to,
// never owns anything, and reads as empty once the object is destroyed (from the moment
// Destroy() is called, as Scene::Find no longer finds it) or its scene is gone.
//
//     platform::Handle<PawnStats> target;          // a member of the component
//     target = other.GetComponent<PawnStats>();    // from a pointer (null gives an empty handle)
//     if (PawnStats* t = target.get()) t->Hit(3);  // null once the pawn is destroyed
//
// Ids are never reused within a scene; every scene numbers its objects from 1 again, so the
// generation (one per scene opened in the process) keeps a handle from an old scene from
// finding an object of the new one under the same id. get() costs a look-up by index.
#include <cstdint>

#include "platform/Object.h"

namespace platform {

/// The object with this id and generation when it exists and is not destroyed (or, with
/// `evenDestroyed`, not yet freed); otherwise null.
Object* ResolveObject(ObjectId id, uint32_t generation, bool evenDestroyed = false);

template <class T = Object>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) { *this = target; }  // NOLINT: a handle is made from a pointer freely
    Handle& operator=(T* target) {
        ptr_ = target;
        if (!target) {
            id_ = 0;
            generation_ = 0;
            return *this;
        }
        const Object& o = ObjectOf(*target);
        id_ = o.id();
        generation_ = o.generation();
        return *this;
    }

    /// The target, or null when it is gone (or the handle was never set).
    T* get() const {
        if (!ptr_) return nullptr;
        return ResolveObject(id_, generation_) ? ptr_ : nullptr;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = nullptr; }
    ObjectId id() const { return id_; }
    uint32_t generation() const { return generation_; }
    /// Two handles name the same target (whether or not it still exists).
    bool operator==(const Handle& o) const { return ptr_ == o.ptr_ && id_ == o.id_ && generation_ == o.generation_; }

private:
    static const Object& ObjectOf(const Object& o) { return o; }
    static const Object& ObjectOf(const Component& c) { return c.object(); }
    // Only dereferenced after the object is found alive: components live exactly as long as
    // their objects.
    T* ptr_ = nullptr;
    ObjectId id_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace platform
