#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// A type-erased callable that can be moved but never copied, so that posted
// work may own what it captures (unique pointers, command handles) and is
// never duplicated on its way through the event queue.
template<typename Signature>
class UniqueFunction;

template<typename R, typename... Args>
class UniqueFunction<R(Args...)>
{
public:
    UniqueFunction() noexcept = default;
    UniqueFunction(std::nullptr_t) noexcept {}

    template<typename F,
             typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, UniqueFunction>
                                         && std::is_invocable_r_v<R, std::decay_t<F> &, Args...>>>
    UniqueFunction(F &&f)
        : m_impl(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(f)))
    {
    }

    UniqueFunction(UniqueFunction &&) noexcept = default;
    UniqueFunction &operator=(UniqueFunction &&) noexcept = default;
    UniqueFunction(const UniqueFunction &) = delete;
    UniqueFunction &operator=(const UniqueFunction &) = delete;

    explicit operator bool() const noexcept { return static_cast<bool>(m_impl); }

    R operator()(Args... args)
    {
        if (!m_impl)
            throw std::bad_function_call();
        return m_impl->call(std::forward<Args>(args)...);
    }

private:
    struct Concept
    {
        virtual ~Concept() = default;
        virtual R call(Args... args) = 0;
    };

    template<typename F>
    struct Model final : Concept
    {
        template<typename G>
        explicit Model(G &&g) : fn(std::forward<G>(g)) {}
        R call(Args... args) override { return fn(std::forward<Args>(args)...); }
        F fn;
    };

    std::unique_ptr<Concept> m_impl;
};

// The unit of work posted everywhere in the program.
using Call = UniqueFunction<void()>;
