/*
 * Keeps macro objects in a map keyed by id and hands out filtered, sorted lists of them.
 * loadMacros fills the map from three MacroSettings readers, and addMacro is the one place that
 * inserts, so replacing an id goes through it. The dynamic property "user_macro" tells user macros
 * from library ones: loadMacros and addUserMacro set it, while userMacros, saveMacros and
 * saveMacroByName read it. Saving probe or tool-change macros goes through the database and back,
 * so the objects held afterwards are new ones.
 */
#include "macros/MacroManager.h"

#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "macros/MacroSettings.h"
#include "settings/SettingsBase.h"

#include <QDebug>

#include <algorithm>

namespace {
MacroManager *g_instance = nullptr;

const char *const userMacroProperty = "user_macro";

// The tool-change library's macros that take tools out of the spindle or
// put them in, and the changes proper among them.
Macro::RunFrame libraryRunFrame(const QString &name, bool toolChangeLibrary)
{
    // Probe macros leave here whatever their name, so a probe macro called "atc_tool_drop" still
    // gets Millimetres. None is not returned for a library macro, which is why MacroProgram wraps
    // each of them in a frame.
    if (!toolChangeLibrary)
        return Macro::RunFrame::Millimetres;
    if (name == QLatin1String("atc_tool_change") || name == QLatin1String("manual_tool_change"))
        return Macro::RunFrame::ToolChange;
    if (name == QLatin1String("atc_tool_drop") || name == QLatin1String("atc_tool_catch")
        || name == QLatin1String("atc_tool_probe") || name == QLatin1String("manual_tool_probe"))
        return Macro::RunFrame::ToolMacro;
    return Macro::RunFrame::Millimetres;
}
} // namespace

MacroManager::MacroManager(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("MacroManager"));
    g_instance = this;
}

MacroManager::~MacroManager()
{
    clear();
    // A manager made later has taken over the pointer, and destroying the earlier one must not
    // clear it.
    if (g_instance == this)
        g_instance = nullptr;
}

MacroManager *MacroManager::instance()
{
    if (MainProvider *provider = MainProvider::instance()) {
        // A provider that has no manager yet falls through to g_instance as well.
        if (MacroManager *manager = provider->macroManager())
            return manager;
    }
    // Without an application (tests), the manager made last.
    return g_instance;
}

int MacroManager::currentControllerId()
{
    if (!MainProvider::instance())
        return 0;
    // With no board info the id is 0, and currentAndSorted then lists only the global macros.
    const controller::CncInfo *info = appCncInfo();
    return info ? info->controllerId() : 0;
}

void MacroManager::clear()
{
    // The map is emptied before the objects die, so a lookup made while a destructor runs cannot
    // return a deleted macro.
    const QList<Macro *> held = m_macros.values();
    m_macros.clear();
    qDeleteAll(held);
}

void MacroManager::addMacro(Macro *macro)
{
    if (!macro)
        return;
    const auto it = m_macros.constFind(macro->id());
    if (it != m_macros.constEnd()) {
        // Without this check, adding a held macro again would delete it and then insert the
        // dangling pointer.
        if (it.value() == macro)
            return;
        Macro *old = it.value();
        m_macros.remove(macro->id());
        delete old;
    }
    m_macros.insert(macro->id(), macro);
}

void MacroManager::addUserMacro(Macro *macro)
{
    if (!macro)
        return;
    macro->setProperty(userMacroProperty, true);
    addMacro(macro);
}

bool MacroManager::contains(const QUuid &id) const
{
    return m_macros.contains(id);
}

Macro *MacroManager::macro(const QUuid &id) const
{
    Macro *found = m_macros.value(id, nullptr);
    if (!found)
        qCritical().noquote() << QStringLiteral("macro with Id '%1' not found").arg(id.toString());
    return found;
}

Macro *MacroManager::macroByName(const QString &name) const
{
    for (Macro *macro : m_macros) {
        if (macro->name() == name)
            return macro;
    }
    return nullptr;
}

QList<Macro *> MacroManager::currentAndSorted(const QList<Macro *> &macros) const
{
    const int controller = currentControllerId();
    QList<Macro *> list;
    for (Macro *macro : macros) {
        if (macro->controllerId() == 0 || macro->controllerId() == controller)
            list << macro;
    }
    // The sort is stable and its input comes in id order from the map, so macros of equal index
    // keep that order. Indexes 2, -1, 2, -1 become -1, -1, 2, 2, each pair still by id.
    std::stable_sort(list.begin(), list.end(), [](const Macro *a, const Macro *b) { return a->index() < b->index(); });
    return list;
}

QList<Macro *> MacroManager::macros() const
{
    return currentAndSorted(m_macros.values());
}

QList<Macro *> MacroManager::userMacros() const
{
    QList<Macro *> user;
    for (Macro *macro : m_macros) {
        // The two tool changes are matched by name because loadMacros does not mark them as user
        // macros. They are listed here, yet saveMacros passes over them unless they carry the
        // property.
        if (macro->property(userMacroProperty).toBool() || macro->name() == QLatin1String("atc_tool_change")
            || macro->name() == QLatin1String("manual_tool_change"))
            user << macro;
    }
    return currentAndSorted(user);
}

bool MacroManager::hasUserMacroAt(int position) const
{
    return position >= 0 && position < userMacros().size();
}

Macro *MacroManager::userMacroAt(int position) const
{
    const QList<Macro *> user = userMacros();
    // The position counts in the filtered, sorted list, not in the map, so it can shift when a
    // macro is added or the controller changes.
    return position >= 0 && position < user.size() ? user.at(position) : nullptr;
}

void MacroManager::removeMacro(const QUuid &id)
{
    Macro *macro = m_macros.take(id);
    delete macro;
}

void MacroManager::removeMacro(Macro *macro)
{
    // The pointer is compared as well as the id, so an object that merely shares the id of a held
    // macro deletes nothing. The id is read from the argument, which must therefore still be
    // alive.
    if (macro && m_macros.value(macro->id()) == macro)
        removeMacro(macro->id());
}

void MacroManager::removeTemporaryMacro(const QUuid &id)
{
    Macro *macro = m_macros.value(id, nullptr);
    if (macro && macro->isTemporary())
        removeMacro(id);
}

void MacroManager::deleteMacros(const QStringList &ids)
{
    MacroSettings settings;
    for (const QString &id : ids) {
        Macro *held = macro(id);
        if (!held)
            continue;
        // Base id 0 means the macro was never stored, so there is no row to delete. The row goes
        // first because its id is read from the object that removeMacro destroys.
        if (held->baseId() != 0)
            settings.deleteMacroRows(held->baseId());
        removeMacro(held->id());
    }
}

void MacroManager::saveMacros()
{
    const int controller = currentControllerId();
    MacroSettings settings;
    // qAsConst keeps the loop from detaching the implicitly shared map.
    for (Macro *macro : qAsConst(m_macros)) {
        if (!macro->property(userMacroProperty).toBool())
            continue;
        settings.writeMacro(macro, controller);
        settings.writeNextMacroIndex(m_nextIndex);
    }
}

void MacroManager::saveMacroByName(const QString &name)
{
    Macro *macro = macroByName(name);
    if (macro && macro->property(userMacroProperty).toBool())
        MacroSettings().writeMacro(macro, currentControllerId());
}

void MacroManager::saveProbeMacros(const QList<MacroAction *> &macros)
{
    MacroSettings settings;
    for (MacroAction *macro : macros)
        settings.writeProbeMacro(macro);
    // The reload deletes every held macro. If the caller's list contains held ones, those pointers
    // are dead on return.
    loadMacros();
}

void MacroManager::saveToolChangeMacros(const QList<Macro *> &macros)
{
    MacroSettings settings;
    for (Macro *macro : macros)
        settings.writeToolChangeMacro(macro);
    loadMacros();
}

void MacroManager::loadMacros()
{
    clear();
    MacroSettings settings;
    // All three lists are read before addMacro can delete anything. No new macro can thus reuse
    // the address of a deleted one, which the pointer comparison further down relies on.
    const QList<MacroAction *> user = settings.readMacros();
    const QList<MacroAction *> probe = settings.readProbeMacros();
    const QList<MacroAction *> toolChange = settings.readToolChangeMacros();
    for (const QList<MacroAction *> *library : {&probe, &toolChange}) {
        for (MacroAction *macro : *library) {
            // Overwrites the positions 1, 2, 3 that the library readers gave.
            macro->setIndex(-1);
            macro->setHidden(true);
            macro->setShown(false);
            macro->setRunFrame(libraryRunFrame(macro->name(), library == &toolChange));
        }
    }
    // A later macro under the id of an earlier one replaces it.
    for (const QList<MacroAction *> *list : {&user, &probe, &toolChange}) {
        for (MacroAction *macro : *list)
            addMacro(macro);
    }
    m_nextIndex = settings.readNextMacroIndex();
    // Only pointers are compared: a replaced user macro is deleted already.
    const QList<Macro *> held = m_macros.values();
    for (MacroAction *macro : user) {
        // A user macro whose id also occurs in the probe or tool-change list was replaced above.
        // Its pointer is no longer held, so it must not be touched.
        if (held.contains(macro))
            macro->setProperty(userMacroProperty, true);
    }
    // Emitted last, so that receivers find the map filled, the index counter read and the user
    // macros marked.
    emit macrosLoaded();
}

void MacroManager::reloadMacros()
{
    MacroSettings settings;
    // The ids are not rewritten, so the map keys stay right and pointers to the macros remain
    // valid.
    for (Macro *macro : qAsConst(m_macros))
        settings.reloadMacro(macro);
}
