#pragma once

#include "input/Actions.h"

#include <QKeySequenceEdit>
#include <QPointer>
#include <QStringList>

class QLineEdit;
class QMenu;

// A key-sequence editor that refuses key combinations already in use: when
// editing ends, a key that this editor did not hold before and that an
// action of the hot-key registry or a user macro uses shows "Already
// exists" ("Key combination "F4" already exists and assigned to
// "Visualization".") and leaves the editor invalid; keys typed twice are
// merged silently. The owner reacts to complite() (after every check and
// after "Remove hot key", which the line edit's context menu adds): when
// the editor is not valid it puts its sequence back.
//
// Used by the hot-keys dialog (against its working copy) and by the macro
// editors (against the application's registry).
class KeySequenceEdit : public QKeySequenceEdit
{
    Q_OBJECT
public:
    explicit KeySequenceEdit(QWidget *parent = nullptr);

    // The registry to check against; none: the application's.
    void setActions(hotkey::Actions *actions) { m_actions = actions; }
    bool isValid() const { return m_valid; }
    // The keys that passed the last check, each trimmed.
    const QStringList &acceptedKeys() const { return m_accepted; }
    // The first call also takes its keys as accepted: the editor's own keys
    // never conflict with themselves.
    void setKeySequence(const QKeySequence &keys);
    // The check that editingFinished runs.
    void checkKeys();
    // The box the last conflict opened, while it is open.
    QWidget *conflictBox() const { return m_box; }

signals:
    void complite();

private:
    // The owner of the key and its name: an action first, then a macro;
    // false when the key is free. Shows the message for an owner.
    bool conflicts(const QString &key);
    void showContextMenu(const QPoint &position);
    void takeAccepted();

    bool m_valid = true;
    bool m_firstSetPending = true;
    QStringList m_accepted;
    QPointer<hotkey::Actions> m_actions;
    QLineEdit *m_lineEdit = nullptr;
    QMenu *m_menu = nullptr;
    QPointer<QWidget> m_box;
};
