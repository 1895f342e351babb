#pragma once
// Runs a callable when the scope ends, by return or by exception, unless released before:
//     auto restore = pelmora::MakeScopeExit([&] { ... });
// The callable must not throw: it runs in a destructor.
#include <type_traits>
#include <utility>

namespace pelmora {

template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) noexcept(std::is_nothrow_move_constructible_v<F>) : f_(std::move(f)) {}
    ~ScopeExit() {
        if (active_)
            f_();
    }
    ScopeExit(ScopeExit&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
        : f_(std::move(other.f_)), active_(std::exchange(other.active_, false)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ScopeExit& operator=(ScopeExit&&) = delete;

    // The callable will not run.
    void Release() noexcept { active_ = false; }

private:
    F f_;
    bool active_ = true;
};

template <class F>
[[nodiscard]] ScopeExit<std::decay_t<F>> MakeScopeExit(F&& f) {
    return ScopeExit<std::decay_t<F>>(std::forward<F>(f));
}

}  // namespace pelmora
