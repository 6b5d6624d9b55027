#pragma once
// Base of everything a scene holds (objects and components): identity and life token.

#include <cstdint>
#include <memory>

#include "engine/core/Ref.h"

namespace engine {

class Object {
public:
    Object() : token_(std::make_shared<LifeToken>(LifeToken{this})) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { token_->object = nullptr; }

    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }
    // Unique within the process, never reused: stable sort keys and log ids.
    std::uint64_t instanceId() const { return instanceId_; }

private:
    std::shared_ptr<LifeToken> token_;
    std::uint64_t instanceId_ = nextInstanceId();
    static std::uint64_t nextInstanceId();
};

// True when the reference names a living object.
template <class T>
bool alive(const Ref<T>& ref) {
    return static_cast<bool>(ref);
}

}  // namespace engine
