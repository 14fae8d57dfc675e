#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;

// The keys the operator holds down now, as the application saw them go down
// (a key press, or the shortcut a press became; repeats aside) and not yet
// come up. Watching starts with watch(), once for the application: the main
// window starts it when it installs its hot keys. A key that went down
// before is not known. When the application loses the focus the keys are
// forgotten, since their releases go elsewhere.
class HeldKeys : public QObject
{
public:
    // Starts watching; later calls do nothing.
    static void watch();
    // The keys down now (Qt::Key values); empty when nobody watches.
    static QSet<int> keys();
    // Takes note of a key event that an application filter installed
    // after the watch drops (such filters run before it).
    static void note(QEvent *event);
    // Whether the key press being delivered now (the last one the watch
    // saw: a shortcut's ShortcutOverride or a KeyPress) repeats a key held
    // down rather than pressing it anew: an auto-repeat, or a press with
    // the time stamp of that key's last release (the X server's repeat,
    // which Qt tells as a release and a new press when the two reach it
    // apart). False when nobody watches.
    static bool lastPressRepeats();
    // The time stamp of the key's last release the watch saw (not an
    // auto-repeat's); 0 when it saw none.
    static ulong releasedAt(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    static HeldKeys *instance();

    QSet<int> m_keys;
    // The time of each key's last release.
    QHash<int, ulong> m_releasedAt;
    bool m_lastPressRepeats = false;
};

// While it lives, a box (a modal question) answers only keys pressed after
// it opened: the key events that reach the box or one of its widgets are
// dropped when they are auto-repeats, or repeats told apart (a press with
// the time stamp of the key's release: that is how the X server repeats, and
// Qt tells it as a release and a new press when the two reach it apart, on
// a loaded machine), and so are the releases of the keys that were down as
// the box opened. So the key that asked the question, held on, and its
// auto-repeat cannot press a button of the box; a fresh press can, the
// first one after the key came up too, wherever its release went: Qt drops
// the keys of a window a modal box blocks, and the key that asked often
// comes up over that window before the box has the keyboard.
class FreshKeysOnly : public QObject
{
public:
    explicit FreshKeysOnly(QWidget *box);
    ~FreshKeysOnly() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A key down as the box opened: whether it has come up since, and when.
    struct Stale
    {
        bool up = false;
        ulong upAt = 0;
    };

    QPointer<QWidget> m_box;
    QHash<int, Stale> m_stale;
};
