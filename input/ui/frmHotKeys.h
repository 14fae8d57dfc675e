#pragma once

#include <QDialog>

class QTableWidget;
class QWidget;

namespace Ui {
class frmHotKeys;
}

namespace hotkey {

class Actions;
class SerializableHolder;

// The hot-keys dialog: one bold group title and one table per group (the
// action's on/off check box, its name, its keys in a KeySequenceEdit; the
// modifier holders show their modifier and " + Key "). It edits a private
// working copy of the registry (the default table overlaid with
// "hotkeys.ini", whose keys never fire); a key in use elsewhere in the copy
// or by a macro is refused and the editor returns to the keys the dialog
// opened with. OK copies the changes into the live registry, which writes
// the file once when anything changed; Cancel discards the copy. Restore
// Defaults puts every default key back and switches every action on, in
// the copy only. "Send G code or pause" is fixed.
class frmHotKeys : public QDialog
{
    Q_OBJECT
public:
    frmHotKeys(Actions *live, QWidget *parent = nullptr);
    ~frmHotKeys() override;

    Ui::frmHotKeys *form() const { return ui; }
    Actions *workingCopy() const { return m_copy; }

private:
    QTableWidget *createGroupTable(int groupId);
    void addRow(QTableWidget *table, SerializableHolder *holder, QWidget *cell);
    void restoreDefaults();
    void apply();

    Ui::frmHotKeys *ui;
    Actions *m_live;
    Actions *m_copy;
};

} // namespace hotkey
