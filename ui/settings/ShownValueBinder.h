#pragma once

#include "settings/ui/UIBinders.h"

namespace ui_binders {

// The value of a spin box where the setting must end up as the widget shows
// it: a stored value the widget had to clamp or truncate is written back as
// shown when the form is saved (a feed above the box's maximum becomes that
// maximum). The plain Value binder keeps such a value instead. The attribute
// still announces a change only when the value differs.
template<typename W, typename T>
class ShownValue : public GenericUIBinder<W *, T>
{
public:
    using Shown = std::decay_t<decltype(std::declval<W &>().value())>;
    using GenericUIBinder<W *, T>::GenericUIBinder;

    void load() override { this->m_widget->setValue(detail::toShown<Shown>(this->stored())); }
    void save() override { this->store(T(this->m_widget->value())); }
};

template<typename W, typename T>
ShownValue<W, T> *shownValue(W *widget, BaseAttribute<T> *attribute)
{
    return new ShownValue<W, T>(widget, attribute);
}

} // namespace ui_binders
