/*
 * Shows a QML keyboard in a separate top-level window next to the focused field. The input
 * method's visibility drives it: each change runs toggleKeyboard(), which hides the window, or
 * sizes, places and shows it. The application-wide event filter records whether the last press
 * came from a real mouse, which keeps the keyboard closed, and closes it on a press elsewhere. The
 * loaded QML supplies the layout type, from which updateSize() derives the design size used for
 * sizing and placement.
 */
#include "widgets/VirtualKeyboard.h"

#include "core/Postable.h"
#include "widgets/KeyboardLayoutChanger.h"

#include <QApplication>
#include <QDebug>
#include <QInputMethod>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QTextEdit>
#include <QWindow>

#include <array>
#include <limits>

// Outside any namespace: Qt's resource initialiser names a global function.
static void initKeyboardResource()
{
    Q_INIT_RESOURCE(software_keyboard);
}

namespace software_keyboard {

namespace {
const char *boolText(bool value)
{
    return value ? "true" : "false";
}

bool isTextEditor(const QWidget *widget)
{
    return qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget);
}

// The focused field in screen coordinates: a text editor's cursor line when
// it reports one, else the whole widget.
QRect focusRectangle(QWidget *focus)
{
    // The result is in global coordinates because placement() compares it with the screen's area;
    // the field's own coordinates are first mapped to its window.
    QWidget *top = focus->window();
    QRect local = focus->rect();
    if (isTextEditor(focus)) {
        const QRect cursor = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        if (!cursor.isEmpty())
            local = cursor;
    }
    const QPoint topLeft = top->mapToGlobal(focus->mapTo(top, local.topLeft()));
    return QRect(topLeft, local.size());
}

QRect availableArea(QWidget *top)
{
    QWindow *window = top->windowHandle();
    QScreen *screen = window ? window->screen() : nullptr;
    // A window without a screen yet: the primary screen is where it will
    // show, and placing there keeps the keyboard visible.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

VirtualKeyboard::VirtualKeyboard(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("VirtualKeyboard"));
    // The window has no parent, so it is freed either when the application quits or by the
    // destructor. The other methods therefore test the pointer before they use it.
    m_keyboardWidget = new QQuickWidget();
    m_keyboardWidget->setResizeMode(QQuickWidget::SizeRootObjectToView);
    // Pressing a key must not take the focus from the field being typed into; the window flag
    // against accepting focus below serves the same end.
    m_keyboardWidget->setFocusPolicy(Qt::NoFocus);
    m_keyboardWidget->setAttribute(Qt::WA_AcceptTouchEvents);
    m_keyboardWidget->hide();
    connect(qApp, &QCoreApplication::aboutToQuit, m_keyboardWidget.data(), &QObject::deleteLater);
    m_keyboardWidget->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                     | Qt::WindowDoesNotAcceptFocus);
    // Connected before setSource(), since a source from the resources can finish loading inside
    // that call and its status change would be missed.
    connect(m_keyboardWidget.data(), &QQuickWidget::statusChanged, this,
            [this](QQuickWidget::Status status) { onStatusChanged(status); });
    qApp->installEventFilter(this);
    // Must come before setSource(), whose qrc path is found only once the resource is registered.
    initKeyboardResource();
    m_keyboardWidget->setSource(QUrl(QStringLiteral("qrc:/software_keyboard/SoftwareKeyboard.qml")));
    connect(QGuiApplication::inputMethod(), &QInputMethod::visibleChanged, this, &VirtualKeyboard::toggleKeyboard);
}

VirtualKeyboard::~VirtualKeyboard()
{
    // The window has no parent: without an application quit it would outlive
    // the keyboard object.
    delete m_keyboardWidget.data();
}

// The window size for a layout type; any other type, an empty one included, gets the wide 700 by
// 250.
QSize VirtualKeyboard::designSizeFor(const QString &layoutType)
{
    if (layoutType == QLatin1String("digits"))
        return QSize(300, 300);
    if (layoutType == QLatin1String("numbers"))
        return QSize(550, 300);
    return QSize(700, 250);
}

void VirtualKeyboard::onStatusChanged(int status)
{
    if (status != QQuickWidget::Ready)
        return;
    QQuickItem *root = m_keyboardWidget ? m_keyboardWidget->rootObject() : nullptr;
    if (!root)
        return;
    // Objects are looked up by name in the loaded QML, so renaming them there breaks the link
    // without a compile error. Whatever is not found stays unset, and the code that depends on it
    // is skipped.
    m_keyboardItem = root->findChild<QQuickItem *>(QStringLiteral("keyboard"));
    if (m_keyboardItem) {
        const QList<QObject *> descendants = m_keyboardItem->findChildren<QObject *>();
        for (QObject *object : descendants) {
            // The loader is recognised by its class name and source path, as its class is not part
            // of Qt's public C++ interface. Its item property holds the style object it created.
            if (object->inherits("QQuickLoader")
                && object->property("source").toUrl().toString().contains(
                    QLatin1String("QtQuick/VirtualKeyboard/content/styles/default/style.qml"))) {
                m_keyboardStyle = object->property("item").value<QObject *>();
                break;
            }
        }
    }
    if (QQuickItem *layoutLoader = root->findChild<QQuickItem *>(QStringLiteral("keyboardLayoutLoader"))) {
        // Connected by signature string for want of a public class to name, so updateSize() must
        // remain a slot. The direct call afterwards covers a layout that is already loaded and
        // will not signal again.
        connect(layoutLoader, SIGNAL(itemChanged()), this, SLOT(updateSize()));
        updateSize();
    }
}

// Takes the size from the current layout and passes it to the style. The window itself gets the
// new size when toggleKeyboard() next opens it.
void VirtualKeyboard::updateSize()
{
    if (!m_keyboardItem)
        return;
    m_designSize = designSizeFor(m_keyboardItem->property("layoutType").toString());
    if (m_keyboardStyle) {
        // The style lays out its keys for a design three times the window's size.
        m_keyboardStyle->setProperty("keyboardDesignWidth", float(m_designSize.width() * 3));
        // For the default 700 by 250 layout the style gets 2100 by 750.
        m_keyboardStyle->setProperty("keyboardDesignHeight", float(m_designSize.height() * 3));
        m_keyboardStyle->setProperty("keyboardRelativeLeftMargin", 0.05);
        m_keyboardStyle->setProperty("keyboardRelativeRightMargin", 0.05);
        m_keyboardStyle->setProperty("keyboardRelativeTopMargin", 0.05);
        m_keyboardStyle->setProperty("keyboardRelativeBottomMargin", 0.05);
    }
}

void VirtualKeyboard::toggleKeyboard()
{
    QInputMethod *inputMethod = QGuiApplication::inputMethod();
    QWidget *focus = QApplication::focusWidget();
    qDebug() << "[vk]"
             << "toggleKeyboard" << boolText(inputMethod->isVisible()) << boolText(m_lastPressFromMouse)
             << (focus ? focus->window() : nullptr);
    if (!m_keyboardWidget)
        return;
    if (!inputMethod->isVisible()) {
        hide();
        return;
    }
    if (!focus || !focus->window())
        return;
    // hide() closes the input method as well, so it does not stay visible without its window.
    if (m_lastPressFromMouse) {
        hide();
        return;
    }
    // A panel that never loaded has no design size: the window keeps its own.
    if (m_designSize.isValid())
        m_keyboardWidget->setFixedSize(m_designSize);
    updatePosition();
    show();
}

// Picks the window's top-left corner: x follows the field's left edge within the area, and y is
// the candidate with the lowest penalty.
QPoint VirtualKeyboard::placement(const QRect &focus, const QRect &available, const QSize &size, bool textEditor)
{
    const int w = size.width();
    const int h = size.height();
    int x = qMax(available.left(), focus.left());
    // In an area of columns 0 to 1279, a 700 wide keyboard for a field starting at 900 would reach
    // 1600, so it moves to 1279 - 700 = 579.
    if (x + w > available.right())
        x = available.right() - w;

    const int above = focus.top() - 5 - h;
    const int below = focus.bottom() + 5;
    const std::array<int, 4> candidates = textEditor ? std::array<int, 4>{above, below, available.bottom() - h, available.top()}
                                                     : std::array<int, 4>{below, above, available.bottom() - h, available.top()};
    int bestY = candidates[0];
    int bestScore = std::numeric_limits<int>::max();
    for (int i = 0; i < int(candidates.size()); ++i) {
        const int y = candidates[size_t(i)];
        // The order gives a small preference, leaving the area costs most, and covering the field
        // comes next. Take rows 0 to 799, a field on rows 700 to 729 and a height of 250: below
        // starts at 734 and scores 1000, above starts at 445 and scores 10, the bottom edge covers
        // the field for 520 and the top edge scores 30, so above wins.
        int score = 10 * i;
        if (y < available.top() || y + h - 1 > available.bottom())
            score += 1000;
        if (QRect(x, y, w, h).intersects(focus))
            score += 500;
        // Keeps the text just after the cursor line in view. With the cursor on rows 100 to 119 of
        // the same area, above does not fit, below starts at 124 and scores 10 + 50 = 60, and the
        // bottom edge at 549 wins with 20.
        if (textEditor && focus.bottom() <= y && y <= focus.bottom() + 149)
            score += 50;
        if (score < bestScore) {
            bestScore = score;
            bestY = y;
        }
    }
    // When no candidate fits, the best one may still lie outside, so it is pulled in, with the
    // bottom limit applied last.
    int y = qMax(bestY, available.top());
    if (y + h > available.bottom())
        y = available.bottom() - h;
    return QPoint(x, y);
}

void VirtualKeyboard::updatePosition()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !m_keyboardWidget)
        return;
    QWidget *top = focus->window();
    // Uses the same design size that toggleKeyboard() gives the window, or the window's present
    // size when no layout was loaded.
    const QPoint position =
        placement(focusRectangle(focus), availableArea(top), m_designSize.isValid() ? m_designSize : m_keyboardWidget->size(),
                  isTextEditor(focus));
    m_keyboardWidget->move(position);
    qDebug() << "[vk]"
             << "updatePosition" << position;
}

void VirtualKeyboard::show()
{
    qDebug() << "[vk]"
             << "show";
    QGuiApplication::inputMethod()->show();
    if (m_keyboardWidget) {
        m_keyboardWidget->show();
        m_keyboardWidget->raise();
    }
}

void VirtualKeyboard::hide()
{
    qDebug() << "[vk]"
             << "hide";
    QGuiApplication::inputMethod()->hide();
    if (m_keyboardWidget)
        m_keyboardWidget->hide();
}

bool VirtualKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // The filter runs before the widget receives the press, so the flag is already up to date
        // if that press moves the focus and opens the input method.
        m_lastPressFromMouse = static_cast<QMouseEvent *>(event)->source() == Qt::MouseEventNotSynthesized;
        if (QGuiApplication::inputMethod()->isVisible())
            hideOnTouchOutside(watched);
    }
    return QObject::eventFilter(watched, event);
}

void VirtualKeyboard::hideOnTouchOutside(QObject *receiver)
{
    // A press also passes here addressed to the native window; only a widget can be compared with
    // the keyboard.
    if (!receiver->isWidgetType())
        return;
    auto *widget = static_cast<QWidget *>(receiver);
    // Presses on the keyboard itself must not close it. Any other widget counts as outside, even
    // the field being edited.
    if (m_keyboardWidget && (widget == m_keyboardWidget || m_keyboardWidget->isAncestorOf(widget)))
        return;
    qDebug() << "[vk]"
             << "Hide on click post";
    // Posted instead of called directly, because the press is still on its way to its widget while
    // the filter runs.
    postToObject(this, [this]() {
        qDebug() << "[vk]"
                 << "Hide on click inside post";
        hide();
    });
}

} // namespace software_keyboard
