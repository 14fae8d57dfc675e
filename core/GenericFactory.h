#pragma once

#include <QHash>

#include <any>
#include <functional>
#include <stdexcept>
#include <type_traits>

namespace generic_factory_detail {
// One distinct address per type, fixed at build time, never leaving the process.
template<typename I>
struct TypeTag
{
    static constexpr char tag = 0;
};
template<typename I>
quint64 typeId()
{
    return reinterpret_cast<quint64>(&TypeTag<I>::tag);
}
} // namespace generic_factory_detail

// A registry of creators keyed by interface type. A later registration for an
// interface replaces the earlier one.
template<typename T>
class GenericFactory
{
public:
    template<typename I, typename Impl, typename... Args>
    void registerType()
    {
        static_assert(std::is_base_of_v<T, I>, "the interface must derive from the factory's type");
        static_assert(std::is_base_of_v<I, Impl>, "the implementation must derive from the interface");
        std::function<T *(Args...)> creator = [](Args... args) -> T * {
            return static_cast<I *>(new Impl(std::forward<Args>(args)...));
        };
        m_creators.insert(generic_factory_detail::typeId<I>(), std::any(std::move(creator)));
    }

    template<typename I, typename... Args>
    void registerCreator(std::function<T *(Args...)> creator)
    {
        static_assert(std::is_base_of_v<T, I>, "the interface must derive from the factory's type");
        m_creators.insert(generic_factory_detail::typeId<I>(), std::any(std::move(creator)));
    }

    // The creator must have been registered with exactly these argument types
    // (std::bad_any_cast otherwise); an unknown interface is a programming error.
    template<typename I, typename... Args>
    T *create(Args... args) const
    {
        auto it = m_creators.constFind(generic_factory_detail::typeId<I>());
        if (it == m_creators.constEnd())
            throw std::runtime_error("Type does not registered");
        const auto &creator = std::any_cast<const std::function<T *(Args...)> &>(*it);
        return creator(std::forward<Args>(args)...);
    }

    template<typename I>
    bool isRegistered() const
    {
        return m_creators.contains(generic_factory_detail::typeId<I>());
    }

private:
    QHash<quint64, std::any> m_creators;
};
