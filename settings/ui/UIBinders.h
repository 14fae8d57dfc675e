#pragma once

#include "settings/Attribute.h"

#include <QByteArray>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QSplitter>
#include <QString>
#include <QStringList>
#include <QTableWidgetItem>
#include <QVariant>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

// Widgets of our own toolkit that binders know only by the operations they
// call (the toolkit is built after the settings):
//   GroupBox     setChecked(bool), isChecked()
//   SliderBox    setChecked(bool), isChecked(), setValue(int), value()
//   ComboBoxKey  a QComboBox whose items are set and read as a list by the
//                free functions setComboItems(combo, list) and comboItems(combo),
//                found beside the widget type
//   ColorPicker  objectName(), setColor(QColor), color()
// Any widget type with these operations binds the same way.
class ColorPicker;

// Binders copy between one widget (or one list of widgets) and one attribute:
// load puts the attribute's value into the widget, save takes the widget's
// value back. They watch no signal; their settings adapter runs them when a
// form is filled and when its values are taken over. Saving changes the
// attribute, and makes it announce the change, only when the value really
// changed.
//
// A widget that cannot show the stored value exactly (a spin box that clamps
// it or has fewer decimals, an integer spin box on a decimal setting, a combo
// box without a matching item) leaves the setting as it was until the user
// changes the widget: loading and then saving an unchanged form changes no
// setting.
namespace ui_binders {

// The root of the binders. A bare one does nothing on load and save but runs
// its callbacks, so it serves as a hook at its place in a binder list.
class UIBinder
{
public:
    using Callback = std::function<void()>;

    UIBinder() = default;
    UIBinder(const UIBinder &) = delete;
    UIBinder &operator=(const UIBinder &) = delete;
    virtual ~UIBinder() = default;

    // Widget to attribute.
    virtual void save() {}
    // Attribute to widget.
    virtual void load() {}

    // Run by the adapter right after this binder's save or load.
    const Callback &afterSave() const { return m_afterSave; }
    const Callback &afterLoad() const { return m_afterLoad; }
    // Both return the binder, so a binder is made and given callbacks in one expression.
    UIBinder *setAfterSave(Callback callback)
    {
        m_afterSave = std::move(callback);
        return this;
    }
    UIBinder *setAfterLoad(Callback callback)
    {
        m_afterLoad = std::move(callback);
        return this;
    }

private:
    Callback m_afterSave;
    Callback m_afterLoad;
};

// How a binder reads and writes its attribute. Subclasses may translate
// between what the widget shows and what is stored.
template<typename T>
class StorageFilter
{
public:
    explicit StorageFilter(BaseAttribute<T> *attribute) : m_attribute(attribute) {}
    StorageFilter(const StorageFilter &) = delete;
    StorageFilter &operator=(const StorageFilter &) = delete;
    virtual ~StorageFilter() = default;

    // Stores and announces the value only when it differs from the current
    // one under the attribute's equality.
    virtual void set(const T &value) { m_attribute->setValue(value); }
    virtual const T &get() { return m_attribute->value(); }

    BaseAttribute<T> *attribute() const { return m_attribute; }

protected:
    BaseAttribute<T> *m_attribute;
};

// Owns a binder's filter.
template<typename T>
class BinderStorage
{
public:
    explicit BinderStorage(StorageFilter<T> *filter) : m_filter(filter) {}
    virtual ~BinderStorage() = default;

    StorageFilter<T> *filter() const { return m_filter.get(); }

private:
    std::unique_ptr<StorageFilter<T>> m_filter;
};

// A binder of a widget member W (a pointer, or a list of pointers; the form
// owns the widgets and outlives the binder) and a stored type T.
template<typename W, typename T>
class GenericUIBinder : public UIBinder
{
public:
    GenericUIBinder(W widget, BaseAttribute<T> *attribute)
        : m_widget(widget)
        , m_storage(new StorageFilter<T>(attribute))
    {
    }
    // Takes over the filter.
    GenericUIBinder(W widget, StorageFilter<T> *filter)
        : m_widget(widget)
        , m_storage(filter)
    {
    }

    const W &widget() const { return m_widget; }
    StorageFilter<T> *filter() const { return m_storage.filter(); }

protected:
    const T &stored() const { return m_storage.filter()->get(); }
    void store(const T &value) { m_storage.filter()->set(value); }

    W m_widget;
    BinderStorage<T> m_storage;
};

namespace detail {

// What an integer widget shows of a decimal value: truncated toward zero,
// within the range of int.
template<typename Shown, typename T>
Shown toShown(const T &value)
{
    if constexpr (std::is_integral<Shown>::value && std::is_floating_point<T>::value) {
        if (std::isnan(value))
            return Shown(0);
        if (value <= T(std::numeric_limits<Shown>::min()))
            return std::numeric_limits<Shown>::min();
        if (value >= T(std::numeric_limits<Shown>::max()))
            return std::numeric_limits<Shown>::max();
        return Shown(std::trunc(value));
    } else {
        return Shown(value);
    }
}

inline QString toText(const QString &value) { return value; }
inline QString toText(int value) { return QString::number(value); }
inline void fromText(const QString &text, QString &out) { out = text; }
inline void fromText(const QString &text, int &out) { out = text.toInt(nullptr, 10); }

inline void setText(QLineEdit *widget, const QString &text) { widget->setText(text); }
inline QString text(const QLineEdit *widget) { return widget->text(); }
inline void setText(QTableWidgetItem *item, const QString &text) { item->setData(Qt::DisplayRole, QVariant(text)); }
inline QString text(const QTableWidgetItem *item) { return item->data(Qt::DisplayRole).toString(); }

} // namespace detail

// The checked state of a button, action, group box or slider box.
template<typename W>
class Checked : public GenericUIBinder<W *, bool>
{
public:
    using GenericUIBinder<W *, bool>::GenericUIBinder;

    void load() override { this->m_widget->setChecked(this->stored()); }
    void save() override { this->store(this->m_widget->isChecked()); }
};

// The value of a spin box, decimal spin box or slider box. An integer widget
// on a decimal setting shows the value truncated toward zero. What the widget
// showed after the last load or save is remembered: while the widget still
// shows it, save leaves the setting alone, so a value the widget had to clamp,
// round or truncate is kept as stored.
template<typename W, typename T>
class Value : public GenericUIBinder<W *, T>
{
public:
    using Shown = std::decay_t<decltype(std::declval<W &>().value())>;
    using GenericUIBinder<W *, T>::GenericUIBinder;

    void load() override
    {
        this->m_widget->setValue(detail::toShown<Shown>(this->stored()));
        remember();
    }

    void save() override
    {
        const Shown shown = this->m_widget->value();
        if (m_synced && shown == m_shown)
            return;
        this->store(T(shown));
        remember();
    }

private:
    void remember()
    {
        m_shown = this->m_widget->value();
        m_synced = true;
    }

    Shown m_shown{};
    bool m_synced = false;
};

// The index of the selected item as the value. With nothing selected (an
// empty box, or a stored index beyond the items) save keeps the setting.
template<typename T>
class CurrentIndex : public GenericUIBinder<QComboBox *, T>
{
public:
    using GenericUIBinder<QComboBox *, T>::GenericUIBinder;

    void load() override { this->m_widget->setCurrentIndex(int(this->stored())); }
    void save() override
    {
        const int index = this->m_widget->currentIndex();
        if (index >= 0)
            this->store(T(index));
    }
};

// The item whose data (user role) is the value. A stored value that no item
// carries selects nothing, and save then keeps the setting.
template<typename T>
class DataIndex : public GenericUIBinder<QComboBox *, T>
{
public:
    using GenericUIBinder<QComboBox *, T>::GenericUIBinder;

    void load() override { this->m_widget->setCurrentIndex(this->m_widget->findData(int(this->stored()))); }
    void save() override
    {
        if (this->m_widget->currentIndex() >= 0)
            this->store(T(this->m_widget->currentData().toInt()));
    }
};

// The text of the selected item (or the edited text of an editable box) as
// the value; an integer value as decimal text, and text that is no number
// as 0. In a box that is not editable a text that matches no item selects
// nothing, and save then keeps the setting.
template<typename W, typename T>
class CurrentText : public GenericUIBinder<W *, T>
{
public:
    using GenericUIBinder<W *, T>::GenericUIBinder;

    void load() override
    {
        const QString text = detail::toText(this->stored());
        if (this->m_widget->isEditable())
            this->m_widget->setCurrentText(text);
        else
            this->m_widget->setCurrentIndex(this->m_widget->findText(text));
    }

    void save() override
    {
        if (!this->m_widget->isEditable() && this->m_widget->currentIndex() < 0)
            return;
        T value;
        detail::fromText(this->m_widget->currentText(), value);
        this->store(value);
    }
};

// The text of a line edit or of a table item.
template<typename W>
class Text : public GenericUIBinder<W *, QString>
{
public:
    using GenericUIBinder<W *, QString>::GenericUIBinder;

    void load() override { detail::setText(this->m_widget, this->stored()); }
    void save() override { this->store(detail::text(this->m_widget)); }
};

// The saved state of a splitter or a header view.
template<typename W>
class State : public GenericUIBinder<W *, QByteArray>
{
public:
    using GenericUIBinder<W *, QByteArray>::GenericUIBinder;

    void load() override { this->m_widget->restoreState(this->stored()); }
    void save() override { this->store(this->m_widget->saveState()); }
};

// The item texts of a key combo box (separators as empty texts; an empty
// list leaves the box as it is).
template<typename WPointer, typename T = QStringList>
class Items : public GenericUIBinder<WPointer, T>
{
public:
    using GenericUIBinder<WPointer, T>::GenericUIBinder;

    void load() override { setComboItems(this->m_widget, this->stored()); }
    void save() override { this->store(comboItems(this->m_widget)); }
};

// Colour pickers against a map of colour names: a picker named "clpXxx" has
// the key Xxx. The keys of the stored map are fixed by its default: load
// leaves pickers without an entry alone, and save never adds a key.
template<typename Picker = ColorPicker>
class ColorPickerBinder : public GenericUIBinder<QList<Picker *>, QMap<QString, QString>>
{
public:
    using Base = GenericUIBinder<QList<Picker *>, QMap<QString, QString>>;
    using Base::Base;

    void load() override
    {
        const QMap<QString, QString> &colours = this->stored();
        for (Picker *picker : this->m_widget) {
            const auto entry = colours.constFind(key(picker));
            if (entry == colours.constEnd())
                continue;
            QColor colour;
            colour.setNamedColor(entry.value());
            picker->setColor(colour);
        }
    }

    void save() override
    {
        QMap<QString, QString> colours = this->stored();
        for (Picker *picker : this->m_widget) {
            const auto entry = colours.find(key(picker));
            if (entry != colours.end())
                entry.value() = picker->color().name();
        }
        this->store(colours);
    }

    static QString key(const Picker *picker) { return picker->objectName().mid(3); }
};

// Binders on attributes with the default filter; the caller owns the result.
template<typename W>
Checked<W> *checked(W *widget, BaseAttribute<bool> *attribute)
{
    return new Checked<W>(widget, attribute);
}

template<typename W, typename T>
Value<W, T> *value(W *widget, BaseAttribute<T> *attribute)
{
    return new Value<W, T>(widget, attribute);
}

inline CurrentIndex<int> *currentIndex(QComboBox *widget, BaseAttribute<int> *attribute)
{
    return new CurrentIndex<int>(widget, attribute);
}

template<typename T>
DataIndex<T> *dataIndex(QComboBox *widget, BaseAttribute<T> *attribute)
{
    return new DataIndex<T>(widget, attribute);
}

template<typename W, typename T>
CurrentText<W, T> *currentText(W *widget, BaseAttribute<T> *attribute)
{
    return new CurrentText<W, T>(widget, attribute);
}

inline Text<QLineEdit> *text(QLineEdit *widget, BaseAttribute<QString> *attribute)
{
    return new Text<QLineEdit>(widget, attribute);
}

template<typename W>
Items<W *, QStringList> *items(W *widget, BaseAttribute<QStringList> *attribute)
{
    return new Items<W *, QStringList>(widget, attribute);
}

inline State<QSplitter> *state(QSplitter *widget, BaseAttribute<QByteArray> *attribute)
{
    return new State<QSplitter>(widget, attribute);
}

template<typename Picker>
ColorPickerBinder<Picker> *colorPickers(const QList<Picker *> &pickers, BaseAttribute<QMap<QString, QString>> *attribute)
{
    return new ColorPickerBinder<Picker>(pickers, attribute);
}

} // namespace ui_binders
