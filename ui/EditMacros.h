#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QPlainTextEdit;

// The small modal dialog that edits one macro script outside the macro
// tables (a working head's activation or deactivation script): Save accepts
// it with the edited text, Cancel or closing keeps the caller's.
//
// The least dialog until the macro editors are built: a plain text editor
// in place of the script editor cell.
class EditMacros : public QDialog
{
    Q_OBJECT
public:
    EditMacros(const QString &script, QWidget *parent = nullptr);

    QString script() const;
    QPlainTextEdit *editor() const { return m_editor; }
    QDialogButtonBox *buttons() const { return m_buttons; }

private:
    QPlainTextEdit *m_editor;
    QDialogButtonBox *m_buttons;
};
