#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

// One user macro: a script the operator runs from a button, a hot key or a
// command binding.
struct Macro
{
    QUuid id;
    QString name;
    QString script;
};

// The user macros of the connected controller.
// Placeholder until the macro tables are built: it keeps the macros it is
// given, in that order, in memory; the lookups are the ones the programs and
// the main executor use. A load finds no macro and announces that it ran.
class MacroManager : public QObject
{
    Q_OBJECT
public:
    explicit MacroManager(QObject *parent = nullptr);
    ~MacroManager() override;

    // The application's manager; null when none exists.
    static MacroManager *instance();

    void addMacro(const Macro &macro) { m_macros << macro; }
    const QList<Macro> &macros() const { return m_macros; }

    bool contains(const QUuid &id) const;
    bool contains(const QString &id) const { return contains(QUuid(id)); }
    // The macro with the id; null, after a critical log line, when there is none.
    const Macro *macro(const QUuid &id) const;
    const Macro *macro(const QString &id) const { return macro(QUuid(id)); }

    bool hasUserMacroAt(int index) const { return index >= 0 && index < m_macros.size(); }
    const Macro *userMacroAt(int index) const { return hasUserMacroAt(index) ? &m_macros.at(index) : nullptr; }

    // Reloads the macros of the controller whose id the board information carries.
    void loadMacros() { emit macrosLoaded(); }

signals:
    void macrosLoaded();

private:
    QList<Macro> m_macros;
};
