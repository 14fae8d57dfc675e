/*
 * A modal-style editor for one script: the text goes in through the constructor and is read back
 * with script() once the dialog has closed.
 */
#include "ui/EditMacros.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

EditMacros::EditMacros(const QString &script, QWidget *parent)
    : QDialog(parent)
    , m_editor(new QPlainTextEdit(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("EditMacros"));
    setWindowTitle(tr("Edit macros"));
    auto *layout = new QVBoxLayout(this);
    m_editor->setObjectName(QStringLiteral("text_macrosCode"));
    // Each script line stays on one row, and long ones scroll sideways.
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setPlainText(script);
    layout->addWidget(m_editor);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns the editor's text even after Cancel, so the caller must check the dialog's result before
// using it.
QString EditMacros::script() const
{
    return m_editor->toPlainText();
}
