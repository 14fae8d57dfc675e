#include "settings/ui/SettingsAdapter.h"

SettingsAdapterBase::~SettingsAdapterBase()
{
    qDeleteAll(m_binders);
}

void SettingsAdapterBase::setup(MainSettings *)
{
}

void SettingsAdapterBase::setBinders(const QList<ui_binders::UIBinder *> &binders)
{
    qDeleteAll(m_binders);
    m_binders.clear();
    for (ui_binders::UIBinder *binder : binders) {
        if (binder)
            m_binders << binder;
    }
}

void SettingsAdapterBase::addChildAdapters(const QList<SettingsAdapterBase *> &adapters)
{
    for (SettingsAdapterBase *adapter : adapters) {
        if (adapter && !m_childAdapters.contains(adapter))
            m_childAdapters << adapter;
    }
}

void SettingsAdapterBase::removeChildAdapters(const QList<SettingsAdapterBase *> &adapters)
{
    for (SettingsAdapterBase *adapter : adapters)
        m_childAdapters.removeOne(adapter);
}

void SettingsAdapterBase::loadAll()
{
    for (ui_binders::UIBinder *binder : qAsConst(m_binders)) {
        binder->load();
        if (binder->afterLoad())
            binder->afterLoad()();
    }
    for (SettingsAdapterBase *child : qAsConst(m_childAdapters))
        child->loadAll();
}

void SettingsAdapterBase::saveAll()
{
    for (ui_binders::UIBinder *binder : qAsConst(m_binders)) {
        binder->save();
        if (binder->afterSave())
            binder->afterSave()();
    }
    for (SettingsAdapterBase *child : qAsConst(m_childAdapters))
        child->saveAll();
}
