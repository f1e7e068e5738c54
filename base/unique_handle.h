#pragma once
// Move-only ownership of Win32 handles. One template; each handle kind is a
// traits struct naming its type, its "no handle" value and how it is closed.

#include <utility>

namespace kq {

template <typename Traits> class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Type h) noexcept : h_(h) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Type get() const noexcept { return h_; }
    bool valid() const noexcept { return h_ != Traits::invalid(); }
    explicit operator bool() const noexcept { return valid(); }

    // Gives up ownership without closing.
    Type release() noexcept { return std::exchange(h_, Traits::invalid()); }

    void reset(Type h = Traits::invalid()) noexcept {
        Type old = std::exchange(h_, h);
        if (old != Traits::invalid()) Traits::close(old);
    }

    // For APIs that return a handle through an out parameter; closes the old one first.
    Type* put() noexcept {
        reset();
        return &h_;
    }

private:
    Type h_ = Traits::invalid();
};

} // namespace kq
