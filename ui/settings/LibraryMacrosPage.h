#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class MacroAction;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// What the probe and tool-change macro pages share: a table of the library
// macros read from their table (name read-only, description and script
// editable, hot key, id and row id hidden), Restore of one macro's shipped
// script, and save/revert. The page owns its macro objects; nothing reaches
// the database before save().
//
// Edits survive reloads announced while the dialog is open: the page refills
// on the manager's macrosLoaded only while it holds no unsaved edit, so the
// reload that an earlier page's save announces does not replace what the
// user left here before this page's own save writes it.
//
// The hot key is kept in the macro object and written back unchanged; the
// column that would edit it stays hidden.
class LibraryMacrosPage : public QWidget
{
    Q_OBJECT
public:
    ~LibraryMacrosPage() override;

    void load();
    void save();
    void revert();

    // Braced uuid text -> shipped script, as the resource writes it (a
    // doubled quote of the SQL text still doubled).
    const QMap<QString, QString> &defaultScripts() const { return m_defaultScripts; }
    const QList<MacroAction *> &macros() const { return m_macros; }
    bool hasUnsavedEdits() const { return m_dirty; }
    QTableWidget *table() const { return m_table; }
    // Restore of the current row: asks first (the box opens on a later turn
    // of the event loop).
    void restoreCurrent();

    // The text the import stored for a value of the SQL text: a doubled
    // single quote is one quote.
    static QString unquoteSql(const QString &value);

protected:
    LibraryMacrosPage(QWidget *parent);
    // Called by the derived page once its form is built.
    void setUpTable(QTableWidget *table, QPushButton *restore);
    void setDefaultScripts(const QMap<QString, QString> &scripts) { m_defaultScripts = scripts; }
    // The text of a resource decoded as UTF-8 up to its first NUL, split at
    // the macro splitter; empty when it does not open.
    static QStringList resourceParts(const QString &path);

    virtual QList<MacroAction *> readMacros() const = 0;
    virtual void storeMacros(const QList<MacroAction *> &macros) = 0;

private:
    void fillTable();
    void addMacroRow(MacroAction *macro);
    void onItemChanged(QTableWidgetItem *item);
    void restoreMacro(const QString &idText);
    MacroAction *macroOfRow(int row) const;
    void clearMacros();

    QTableWidget *m_table = nullptr;
    QList<MacroAction *> m_macros;
    QMap<QString, QString> m_defaultScripts;
    bool m_dirty = false;
    // The manager's reloads are followed from the first load on.
    bool m_following = false;
    QMetaObject::Connection m_itemChanged;
};
