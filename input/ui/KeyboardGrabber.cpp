#include "input/ui/KeyboardGrabber.h"

#include "core/ObjectHelpers.h"
#include "input/Actions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace hotkey {

namespace {

// How far a field out of use fades.
constexpr qreal lockedOpacity = 0.4;
const char lockedProperty[] = "lockedByKeyboardControl";

bool takesText(QWidget *widget)
{
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->isEditable();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<QTextEdit *>(widget))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return qobject_cast<QKeySequenceEdit *>(widget) != nullptr;
}

} // namespace

KeyboardGrabber::KeyboardGrabber(QWidget *window, Actions *actions)
    : QObject(window)
    , m_window(window)
    , m_actions(actions)
{
    InplaceFilter::create(window)->setFilter(
        [this](QEvent *) {
            updateGrab();
            return false;
        },
        {QEvent::ActivationChange});
    InplaceFilter::create(window)->setFilter(
        [window](QEvent *) {
            window->setFocus(Qt::OtherFocusReason);
            return false;
        },
        {QEvent::MouseButtonPress});
    connect(actions, &Actions::enabledChanged, this, &KeyboardGrabber::updateGrab);
    connect(actions, &Actions::enabledChanged, this, &KeyboardGrabber::updateFields);
    qApp->installEventFilter(this);
    updateFields();
}

QWidget *KeyboardGrabber::fieldOf(QWidget *widget) const
{
    if (!widget || widget == m_window || widget->window() != m_window)
        return nullptr;
    // The outermost one: the text of a spin box or of a combo box is part
    // of it, a text's viewport part of the text.
    QWidget *field = nullptr;
    for (QWidget *w = widget; w && w != m_window; w = w->parentWidget()) {
        if (takesText(w))
            field = w;
    }
    return field;
}

bool KeyboardGrabber::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        // A field shown while keyboard control is on (a panel made or
        // shown later) is out of use as the others are.
        if (type == QEvent::Show && m_fieldsLocked && fieldOf(widget) == widget)
            lockField(widget);
        if (widget->windowType() != Qt::Popup)
            return false;
        if (type == QEvent::Show) {
            // Qt makes it the active popup only after this event: rest now.
            if (m_grabbed) {
                m_window->releaseKeyboard();
                m_grabbed = false;
            }
        } else {
            // A popup being hidden is still the active one: look once it is gone.
            QTimer::singleShot(0, this, &KeyboardGrabber::updateGrab);
        }
        return false;
    }
    if (!m_fieldsLocked)
        return false;
    switch (type) {
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        break;
    default:
        // A key's release is not held back: it passes on to the window, and
        // ends a hot key's press there.
        return false;
    }
    QWidget *field = fieldOf(qobject_cast<QWidget *>(watched));
    if (!field)
        return false;
    if (type == QEvent::FocusIn) {
        // Given by code (a panel's own focus call): the window takes it
        // back, and the field never starts its text cursor.
        lockField(field);
        m_window->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // The wheel goes on to what holds the field (a panel that scrolls).
    if (type == QEvent::Wheel)
        event->ignore();
    else
        event->accept();
    return true;
}

void KeyboardGrabber::updateGrab()
{
    const bool want = m_actions && m_actions->isEnabled() && m_window->isActiveWindow()
                      && !QApplication::activePopupWidget();
    if (want && !m_grabbed) {
        m_window->grabKeyboard();
        m_grabbed = true;
    } else if (!want && m_grabbed) {
        m_window->releaseKeyboard();
        m_grabbed = false;
    }
}

void KeyboardGrabber::updateFields()
{
    const bool want = m_actions && m_actions->isEnabled();
    if (want == m_fieldsLocked)
        return;
    if (!want) {
        unlockFields();
        return;
    }
    m_fieldsLocked = true;
    const QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (fieldOf(widget) == widget)
            lockField(widget);
    }
    if (fieldOf(QApplication::focusWidget()))
        m_window->setFocus(Qt::OtherFocusReason);
}

void KeyboardGrabber::lockField(QWidget *field)
{
    if (field->property(lockedProperty).toBool())
        return;
    field->setProperty(lockedProperty, true);
    QList<QWidget *> parts = field->findChildren<QWidget *>();
    parts.prepend(field);
    for (QWidget *part : qAsConst(parts)) {
        if (m_locked.contains(part))
            continue;
        m_locked.insert(part, part->focusPolicy());
        connect(part, &QObject::destroyed, this, [this, part]() { m_locked.remove(part); });
        part->setFocusPolicy(Qt::NoFocus);
    }
    // A list it opened (its completion's, a combo box's own) goes: it
    // would take the keys, and hand them to the field.
    auto closeCompletion = [](QCompleter *completer) {
        if (completer && completer->popup() && completer->popup()->isVisible())
            completer->popup()->hide();
    };
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        combo->hidePopup();
        closeCompletion(combo->completer());
    } else if (auto *line = qobject_cast<QLineEdit *>(field)) {
        closeCompletion(line->completer());
    }
    // A field with an effect of its own keeps it; the others fade.
    if (!field->graphicsEffect()) {
        auto *fade = new QGraphicsOpacityEffect(field);
        fade->setObjectName(QString::fromLatin1(lockedProperty));
        fade->setOpacity(lockedOpacity);
        field->setGraphicsEffect(fade);
    }
}

void KeyboardGrabber::unlockFields()
{
    m_fieldsLocked = false;
    const QHash<QWidget *, Qt::FocusPolicy> locked = m_locked;
    m_locked.clear();
    // A part's policy goes on to its focus proxy, the field itself (a text's
    // viewport, a spin box's text): the parts first, then the fields.
    QList<QWidget *> fields;
    for (auto it = locked.constBegin(); it != locked.constEnd(); ++it) {
        QWidget *part = it.key();
        disconnect(part, nullptr, this, nullptr);
        if (part->property(lockedProperty).toBool())
            fields << part;
        else
            part->setFocusPolicy(it.value());
    }
    for (QWidget *field : qAsConst(fields)) {
        field->setFocusPolicy(locked.value(field));
        field->setProperty(lockedProperty, QVariant());
        QGraphicsEffect *effect = field->graphicsEffect();
        if (effect && effect->objectName() == QLatin1String(lockedProperty))
            field->setGraphicsEffect(nullptr);
    }
}

} // namespace hotkey
