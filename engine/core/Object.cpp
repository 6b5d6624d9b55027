/*
 * Hands out instance ids, points weak references at an object's life token and names argument
 * kinds.
 */
#include "engine/core/Object.h"
#include "engine/core/Value.h"

#include <atomic>

namespace engine {

std::uint64_t Object::nextInstanceId() {
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough: the atomic add alone makes each id unique, and no other data is
    // published through it.
    return next.fetch_add(1, std::memory_order_relaxed);
}

RefBase::RefBase(const Object* target) { assign(target); }

void RefBase::assign(const Object* target) {
    if (target)
        token_ = target->lifeToken();
    else
        token_.reset();
}

const char* argKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "none";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::Bool: return "bool";
        case ArgKind::String: return "string";
    }
    return "?";
}

}  // namespace engine
