#pragma once

#include "macros/Macro.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

class SettingsBase;

// Every macro the program holds, under its id; the manager owns them.
// A user macro carries the property "user_macro" (every macro of the
// "macros" table, and every one added through addUserMacro). Lists are of the
// current controller (controller id 0 or the board's id), in ascending index.
//
// Placeholder until the macro subsystem is built: it loads and stores the
// user macros of the "macros" table (the probe and tool-change libraries and
// the index counter are not read), and offers the look-ups the programs, the
// main executor and the executive nodes use. Pointers to held macros are
// valid until the next load or the removal of that id.
class MacroManager : public QObject
{
    Q_OBJECT
public:
    explicit MacroManager(QObject *parent = nullptr);
    ~MacroManager() override;

    // The application's manager; null when none exists.
    static MacroManager *instance();

    // Takes ownership; a held object of the same id is deleted.
    void addMacro(Macro *macro);
    // Marks the macro as a user macro, then adds it.
    void addUserMacro(Macro *macro);

    bool contains(const QUuid &id) const { return m_macros.contains(id); }
    bool contains(const QString &id) const { return contains(QUuid(id)); }
    // The macro with the id; null, after a critical log line, when there is none.
    Macro *macro(const QUuid &id) const;
    Macro *macro(const QString &id) const { return macro(QUuid(id)); }

    // The current controller's macros, by ascending index.
    QList<Macro *> macros() const;
    // Its user macros, by ascending index.
    QList<Macro *> userMacros() const;
    bool hasUserMacroAt(int index) const { return index >= 0 && index < userMacros().size(); }
    Macro *userMacroAt(int index) const { return hasUserMacroAt(index) ? userMacros().at(index) : nullptr; }

    // Unlists and deletes the macro; an id not held does nothing.
    void removeMacro(const QUuid &id);
    // Deletes each macro's row and the macro (ids in QUuid text form).
    void deleteMacros(const QStringList &ids);
    // Stores every user macro for the current controller: a stored one is
    // updated, a new one inserted (and given its row id).
    void saveMacros();

public slots:
    // Replaces every held macro by the rows of the "macros" table.
    void loadMacros();

signals:
    void macrosLoaded();

private:
    static bool isUserMacro(const Macro *macro);
    QList<Macro *> listed(bool userOnly) const;
    void clear();

    QMap<QUuid, Macro *> m_macros;
};
