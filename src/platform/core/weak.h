#pragma once
// Weak references for statics and long-lived pointers to scene objects: they read empty once
// the object or component they point at has been destroyed.
#include <memory>

namespace ht {

// Base of everything a Weak<> can point at. The token dies with the object.
class Tracked {
public:
    Tracked() = default;
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    [[nodiscard]] std::weak_ptr<const char> lifeToken() const { return alive_; }

protected:
    // Called when the object is logically destroyed, before its memory goes.
    void expire() { alive_.reset(); }

private:
    std::shared_ptr<const char> alive_ = std::make_shared<const char>('\0');
};

template <class T> class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    Weak(T* p) : ptr_(p) {
        if (p) token_ = p->lifeToken();
    }
    Weak(T& p) : Weak(&p) {}
    template <class U> Weak(const Weak<U>& o) : token_(o.token()), ptr_(o.get()) {}

    Weak& operator=(T* p) {
        *this = Weak(p);
        return *this;
    }

    [[nodiscard]] T* get() const { return ptr_ && !token_.expired() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Weak(); }
    [[nodiscard]] const std::weak_ptr<const char>& token() const { return token_; }

private:
    std::weak_ptr<const char> token_;
    T* ptr_ = nullptr;
};

} // namespace ht
