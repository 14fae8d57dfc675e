/*
 * Checks the typed keys against the hot-key actions and the macros once editing ends. The text is
 * split into single keys, duplicates are dropped, and each key not in m_accepted goes to
 * conflicts(). The result is left in m_valid before complite() is emitted, so a slot can read
 * isValid() at once.
 */
#include "input/ui/KeySequenceEdit.h"

#include "input/Actions.h"
#include "input/MacroLinks.h"
#include "widgets/MessageBoxes.h"

#include <QLineEdit>
#include <QMenu>

KeySequenceEdit::KeySequenceEdit(QWidget *parent) : QKeySequenceEdit(parent)
{
    m_lineEdit = findChild<QLineEdit *>();
    if (m_lineEdit) {
        m_lineEdit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_lineEdit, &QWidget::customContextMenuRequested, this, &KeySequenceEdit::showContextMenu);
    }
    connect(this, &QKeySequenceEdit::editingFinished, this, &KeySequenceEdit::checkKeys);
}

void KeySequenceEdit::setKeySequence(const QKeySequence &keys)
{
    QKeySequenceEdit::setKeySequence(keys);
    // checkKeys() comes through here too, so the owner's initial sequence has to be set before the
    // first check for m_accepted to start from it.
    if (m_firstSetPending) {
        m_firstSetPending = false;
        takeAccepted();
    }
}

void KeySequenceEdit::takeAccepted()
{
    m_accepted.clear();
    for (const QString &key : keySequence().toString(QKeySequence::PortableText).split(QLatin1Char(','), Qt::SkipEmptyParts))
        m_accepted << key.trimmed();
}

void KeySequenceEdit::checkKeys()
{
    // Keeps the first of equal keys in typing order: "F4, F4, F5" becomes "F4, F5".
    QStringList unique;
    for (const QString &key : keySequence().toString(QKeySequence::PortableText).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        if (!unique.contains(key))
            unique << key;
    }
    setKeySequence(QKeySequence(unique.join(QStringLiteral(", ")), QKeySequence::NativeText));

    for (const QString &part : keySequence().toString(QKeySequence::PortableText).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = part.trimmed();
        // With F4 accepted and "F4, F5" entered, only F5 is looked up. The first conflict ends the
        // check and leaves m_accepted as it was.
        if (!m_accepted.contains(key) && conflicts(key)) {
            m_valid = false;
            emit complite();
            return;
        }
    }
    m_valid = true;
    takeAccepted();
    emit complite();
}

bool KeySequenceEdit::conflicts(const QString &key)
{
    // The application's registry also steps in when the one set here has been destroyed, as the
    // QPointer is then null.
    hotkey::Actions *actions = m_actions ? m_actions.data() : hotkey::Actions::instance();
    QString ownerKey;
    QString owner;
    if (actions) {
        const QPair<QString, QString> found = actions->findByKeyText(key);
        owner = found.first;
        ownerKey = found.second;
    }
    // Macros are asked only if no action owns the key.
    if (owner.isEmpty()) {
        const macro_links::KeyOwner macro = macro_links::findKeyOwner(key);
        owner = macro.name;
        ownerKey = macro.key;
    }
    if (owner.isEmpty())
        return false;
    m_box = showCriticalMessage(this, tr("Already exists"),
                                tr("Key combination \"%1\" already exists and assigned to \"%2\".").arg(ownerKey, owner),
                                QMessageBox::Ok);
    return true;
}

void KeySequenceEdit::showContextMenu(const QPoint &position)
{
    if (!m_lineEdit)
        return;
    if (!m_menu) {
        m_menu = m_lineEdit->createStandardContextMenu();
        // The window flags are passed on because setParent() without them would turn the popup
        // into a plain child widget.
        m_menu->setParent(this, m_menu->windowFlags());
        m_menu->addAction(tr("Remove hot key"), this, [this]() {
            clear();
            // An empty sequence cannot conflict, so an earlier refusal is lifted without a check.
            m_valid = true;
            emit complite();
        });
    }
    m_menu->popup(m_lineEdit->mapToGlobal(position));
}
