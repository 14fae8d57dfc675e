#include "widgets/FreshKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

QPointer<HeldKeys> &watcher()
{
    static QPointer<HeldKeys> w;
    return w;
}

} // namespace

HeldKeys *HeldKeys::instance()
{
    return watcher();
}

void HeldKeys::watch()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (watcher() || !application)
        return;
    auto *held = new HeldKeys(application);
    watcher() = held;
    application->installEventFilter(held);
    connect(application, &QGuiApplication::applicationStateChanged, held, [held](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            held->m_keys.clear();
    });
}

QSet<int> HeldKeys::keys()
{
    HeldKeys *held = instance();
    return held ? held->m_keys : QSet<int>();
}

ulong HeldKeys::releasedAt(int key)
{
    HeldKeys *held = instance();
    return held ? held->m_releasedAt.value(key, 0) : 0;
}

bool HeldKeys::lastPressRepeats()
{
    HeldKeys *held = instance();
    return held && held->m_lastPressRepeats;
}

bool HeldKeys::eventFilter(QObject *, QEvent *event)
{
    note(event);
    return false;
}

void HeldKeys::note(QEvent *event)
{
    HeldKeys *held = instance();
    if (!held)
        return;
    QSet<int> &keys = held->m_keys;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        // A press that a shortcut takes comes only as ShortcutOverride.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == 0)
            break;
        const ulong releasedAt = held->m_releasedAt.value(key->key(), 0);
        held->m_lastPressRepeats =
            key->isAutoRepeat() || (key->timestamp() != 0 && key->timestamp() == releasedAt);
        if (!key->isAutoRepeat())
            keys.insert(key->key());
        break;
    }
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat()) {
            keys.remove(key->key());
            held->m_releasedAt.insert(key->key(), key->timestamp());
        }
        break;
    }
    default:
        break;
    }
}

FreshKeysOnly::FreshKeysOnly(QWidget *box) : QObject(nullptr), m_box(box)
{
    for (const int key : HeldKeys::keys())
        m_stale.insert(key, Stale());
    HeldKeys::watch();
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

FreshKeysOnly::~FreshKeysOnly()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool FreshKeysOnly::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const auto stale = m_stale.find(key->key());
    auto *widget = qobject_cast<QWidget *>(watched);
    const bool toBox = m_box && widget && (widget == m_box || m_box->isAncestorOf(widget));
    if (!toBox) {
        // The key that asked may come up over a window the box does not
        // block; that release ends its hold as well (and is that window's).
        if (type == QEvent::KeyRelease && !key->isAutoRepeat() && stale != m_stale.end())
            *stale = Stale{true, key->timestamp()};
        return false;
    }
    if (!key->isAutoRepeat()) {
        if (type == QEvent::KeyRelease) {
            if (stale == m_stale.end())
                return false;
            *stale = Stale{true, key->timestamp()};
        } else {
            // A press at the time of the key's release is the X server's
            // repeat (a release and a press at one time stamp) that reached
            // the application apart and so was not told as one.
            const ulong at = key->timestamp();
            const bool repeat = at != 0
                && ((stale != m_stale.end() && stale->up && stale->upAt == at) || HeldKeys::releasedAt(key->key()) == at);
            if (!repeat) {
                // Any other press is a fresh one, also of a key down as the
                // box opened whose release nobody saw: Qt drops the keys of
                // a window a modal box blocks, and the key that asked comes
                // up over that window before the box has the keyboard. A key
                // held on repeats, and its repeats are told as such.
                if (stale != m_stale.end())
                    m_stale.erase(stale);
                return false;
            }
        }
    }
    // Filters installed later run first: the watch would not see the
    // release dropped here, and would keep the key down.
    HeldKeys::note(event);
    // An accepted ShortcutOverride keeps the box's own shortcuts (its
    // buttons' mnemonics) from firing; the key press that follows is
    // dropped here as well.
    event->accept();
    return true;
}
