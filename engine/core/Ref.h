#pragma once
// Weak references between scene objects and components. A reference to a destroyed object
// tests false; nothing owns through a Ref.

#include <cstddef>
#include <memory>

namespace engine {

class Object;

// Shared between an object and every reference to it; cleared when the object dies.
struct LifeToken {
    Object* object = nullptr;
};

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* target);

    Object* object() const { return token_ ? token_->object : nullptr; }
    explicit operator bool() const { return object() != nullptr; }
    void reset() { token_.reset(); }
    void assign(const Object* target);

    friend bool operator==(const RefBase& a, const RefBase& b) { return a.object() == b.object(); }

private:
    std::shared_ptr<LifeToken> token_;
};

template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* target) : RefBase(target) {}
    Ref(const T& target) : RefBase(&target) {}

    template <class U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& other) : RefBase(other.get()) {}

    T* get() const { return static_cast<T*>(object()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    Ref& operator=(const T* target) {
        assign(target);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
};

}  // namespace engine
