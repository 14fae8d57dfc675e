#pragma once

#include "settings/ui/UIBinders.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class MainSettings;

// Ties one form (a window, a dialog, a page, a panel) to the main settings
// through the form's binders, and its child forms through their adapters, so
// that a whole tree of forms is filled from the settings (loadAll) and taken
// over into them (saveAll) from its root. Widget values reach the settings
// only at saveAll; writing the settings file is the caller's business.
//
// Adapters nest: an adapter lists its children (not owned: they are parts of
// the child forms), is the child of at most one adapter and never its own
// descendant. The walks are depth first: a form's own binders, in list
// order, then each child's whole subtree.
class SettingsAdapterBase
{
public:
    SettingsAdapterBase() = default;
    SettingsAdapterBase(const SettingsAdapterBase &) = delete;
    SettingsAdapterBase &operator=(const SettingsAdapterBase &) = delete;
    // Deletes the binders; the children belong to their forms.
    virtual ~SettingsAdapterBase();

    // Binds the form and its subtree to the settings object; the base binds nothing.
    virtual void setup(MainSettings *settings);

    // Deletes the current binders and takes the given ones (null entries are dropped).
    void setBinders(const QList<ui_binders::UIBinder *> &binders);
    // Appends the adapters not listed yet, in their order.
    void addChildAdapters(const QList<SettingsAdapterBase *> &adapters);
    // Removes each adapter's first occurrence; unknown ones are ignored.
    void removeChildAdapters(const QList<SettingsAdapterBase *> &adapters);

    // Settings to widgets: each binder's load and then its after-load
    // callback, then the children.
    void loadAll();
    // Widgets to settings: each binder's save and then its after-save
    // callback, then the children.
    void saveAll();

    const QList<ui_binders::UIBinder *> &binders() const { return m_binders; }
    const QList<SettingsAdapterBase *> &childAdapters() const { return m_childAdapters; }

private:
    QList<ui_binders::UIBinder *> m_binders;
    QList<SettingsAdapterBase *> m_childAdapters;
};

// The adapter of a form whose widgets live in a Ui object of type Form. It is
// a base of the form, so it exists before the form creates its Ui object: it
// is given a getter of the form's current Ui object and calls it at every
// set-up.
template<typename Form>
class SettingsAdapter : public SettingsAdapterBase
{
public:
    using FormGetter = std::function<Form *()>;

    explicit SettingsAdapter(FormGetter formGetter) : m_formGetter(std::move(formGetter)) {}

    // Every set-up makes a fresh set of binders tied to the given settings
    // object (the previous ones are deleted), adds the form's child
    // adapters, and sets every child up with the same object. It neither
    // loads nor saves. Without a form getter it does nothing but log.
    void setup(MainSettings *settings) override
    {
        if (!m_formGetter) {
            qCritical("SettingsAdapter: set-up without a form getter");
            return;
        }
        setBinders(getBinders(m_formGetter(), settings));
        addChildAdapters(getChildAdapters());
        // A copy: a child's set-up may not change this list, but a slot
        // reached from it could.
        const QList<SettingsAdapterBase *> children = childAdapters();
        for (SettingsAdapterBase *child : children)
            child->setup(settings);
    }

    // The form's binders, new for each call and owned by the caller, tied to
    // widgets of the Ui object and attributes of the settings object. Creates
    // nothing else and changes no widget.
    virtual QList<ui_binders::UIBinder *> getBinders(Form *form, MainSettings *settings) = 0;
    // The adapters of the form's child forms, in a fixed order.
    virtual QList<SettingsAdapterBase *> getChildAdapters() { return {}; }

private:
    FormGetter m_formGetter;
};

namespace settings_adapter {

// The text of a list entry that stands for continuous jogging, stored as "~".
inline QString continuousStepText()
{
    return QCoreApplication::translate("StepFilter", "Continuously");
}

inline QString continuousStepStored()
{
    return QStringLiteral("~");
}

// A filter for the jog steps: the widget shows "Continuously" (translated
// when the filter is made) where the setting stores "~".
template<typename T>
class StepFilter;

template<>
class StepFilter<QString> : public ui_binders::StorageFilter<QString>
{
public:
    explicit StepFilter(BaseAttribute<QString> *attribute)
        : StorageFilter(attribute)
        , m_displayText(continuousStepText())
    {
    }

    void set(const QString &value) override
    {
        m_attribute->setValue(value == m_displayText ? continuousStepStored() : value);
    }

    const QString &get() override
    {
        return m_attribute->value() == continuousStepStored() ? m_displayText : m_attribute->value();
    }

    const QString &displayText() const { return m_displayText; }

private:
    QString m_displayText;
};

template<>
class StepFilter<QStringList> : public ui_binders::StorageFilter<QStringList>
{
public:
    explicit StepFilter(BaseAttribute<QStringList> *attribute)
        : StorageFilter(attribute)
        , m_displayText(continuousStepText())
    {
    }

    // The list with the continuous entry turned towards the setting ("~") or
    // towards the widget (the display text); other entries stay.
    const QStringList &convert(const QStringList &list, bool toSetting)
    {
        m_converted = list;
        const QString &from = toSetting ? m_displayText : continuousStepStored();
        const QString to = toSetting ? continuousStepStored() : m_displayText;
        for (QString &entry : m_converted) {
            if (entry == from)
                entry = to;
        }
        return m_converted;
    }

    void set(const QStringList &value) override { m_attribute->setValue(QStringList(convert(value, true))); }
    const QStringList &get() override { return convert(m_attribute->value(), false); }

    const QString &displayText() const { return m_displayText; }

private:
    QString m_displayText;
    QStringList m_converted;
};

} // namespace settings_adapter
