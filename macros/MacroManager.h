#pragma once

#include "macros/Macro.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

class MacroAction;

// The one holder of every macro while the program runs: the user, probe and
// tool-change macros of all controllers as read from the configuration
// database, and the macros other parts add at run time (working-head
// macros, temporary probing and tool-change macros). It owns them all.
//
// Pointers to held macros stay valid only until the next load, the removal
// or the replacement of that id: code that must survive a reload keeps ids
// and looks the macro up again. The lists hold the current controller's
// macros (controller id 0 or the board's record id), ordered by index; probe
// and tool-change macros have index -1, are hidden and not shown, so they
// come first and never get a button.
//
// GUI thread only.
class MacroManager : public QObject
{
    Q_OBJECT
public:
    explicit MacroManager(QObject *parent = nullptr);
    ~MacroManager() override;

    // The application's manager; null when there is none.
    static MacroManager *instance();

    // Takes ownership. Another object held under the same id is deleted; the
    // same object again changes nothing.
    void addMacro(Macro *macro);
    // Marks it as a user macro ("user_macro"), then addMacro.
    void addUserMacro(Macro *macro);

    bool contains(const QUuid &id) const;
    bool contains(const QString &id) const { return contains(QUuid(id)); }
    // The held macro; null, after the critical line "macro with Id '%1' not
    // found", when there is none.
    Macro *macro(const QUuid &id) const;
    Macro *macro(const QString &id) const { return macro(QUuid(id)); }
    // The first held macro in id order with exactly this name; null when none.
    Macro *macroByName(const QString &name) const;

    // The current controller's and the global macros, by ascending index.
    QList<Macro *> macros() const;
    // Of those, the user macros and the macros named "atc_tool_change" and
    // "manual_tool_change".
    QList<Macro *> userMacros() const;
    bool hasUserMacroAt(int position) const;
    // Callers check the position with hasUserMacroAt first.
    Macro *userMacroAt(int position) const;

    // Deletes the held macro; an id not held does nothing.
    void removeMacro(const QUuid &id);
    void removeMacro(Macro *macro);
    // Only a temporary macro is removed.
    void removeTemporaryMacro(const QUuid &id);
    // Deletes the rows and the macros of these user macro ids.
    void deleteMacros(const QStringList &ids);
    // Writes every user macro (as the current controller's when new) and the
    // index counter; with no user macro nothing is written.
    void saveMacros();
    // Writes the first macro of that name when it is a user macro.
    void saveMacroByName(const QString &name);
    // Write the caller's macros to their tables, then load everything again.
    void saveProbeMacros(const QList<MacroAction *> &macros);
    void saveToolChangeMacros(const QList<Macro *> &macros);

    // The next index for a new macro; the counter advances by one.
    int nextIndex() { return m_nextIndex++; }

    // The board's record id the lists are for; 0 before a board is known.
    static int currentControllerId();

public slots:
    // Deletes every held macro and reads all three tables again.
    void loadMacros();
    // Refreshes every held macro that has a "macros" row from it (index,
    // name, description, script, hidden, show); emits nothing.
    void reloadMacros();

signals:
    void macrosLoaded();

private:
    QList<Macro *> currentAndSorted(const QList<Macro *> &macros) const;
    void clear();

    QMap<QUuid, Macro *> m_macros;
    int m_nextIndex = 0;
};
