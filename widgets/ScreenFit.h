#pragma once

#include <QList>
#include <QRect>
#include <QScrollArea>
#include <QSize>

class QAbstractButton;
class QObject;
class QStackedWidget;
class QWidget;

// Windows that fit the screen they open on. A window or dialog of a fixed
// first size (the main window's 1024 x 768, a dialog's size from its form)
// keeps that size where the screen has room for it, and is made smaller
// where it has not: a small screen, or a large one with the desktop scaled
// 1.5 or 2 times, leaves fewer device-independent pixels than the size asks
// for, and a window taller than the screen hides its bottom row (the
// program's Start, Pause and Abort) below the screen's edge.
//
// The free area is the screen's available geometry: the desktop's panels and
// docks are not part of it. A window frame the window manager adds (known
// once the window has been shown; none before) counts against it too.
namespace screen_fit {

// The free area of the screen the window is on, or would open on (its
// parent window's screen for a dialog not shown yet).
QRect freeArea(const QWidget *window);

// The wanted size made no larger than the free area less the window's frame,
// each side on its own; never smaller than the window's minimum size.
QSize fitted(const QWidget *window, const QSize &wanted);

// Makes the window's frame lie on the free area: smaller where it is larger
// than that, moved where it reaches over an edge. Nothing changes for a
// window that fits.
void fitToScreen(QWidget *window);

// Fits the window each time it is shown, and once more after the window
// manager has put its frame around it. Call it once, after the window's
// first size is set.
void keepOnScreen(QWidget *window);

// The same for every window of the application (main window, dialogs,
// message boxes; not menus, tool tips or other pop-ups), from now on: the
// application installs it once at start. The filter it installs is the
// result, a child of the application; deleting it ends the fitting.
QObject *keepWindowsOnScreen(QObject *application);

// A stack of pages (a tab widget's, a settings dialog's) as large as the page
// it shows, not as its largest page: the pages not shown take no room, so a
// narrow page asks for no more width than its own (and shows no horizontal
// scroll bar in a scroll area) and a panel of tabs is no wider on screen than
// its current tab needs. Follows every change of the current page; the pages'
// own size policies come back when they are shown.
void sizeToCurrentPage(QStackedWidget *pages);

// Buttons that keep the style's width (80 pixels at least for a push button
// with a text) where there is room, and shrink to their texts where there is
// not: a row of them then fits a narrow dialog.
void letButtonsShrinkToText(const QList<QAbstractButton *> &buttons);

} // namespace screen_fit

// The holder of a window's whole content (the main window's central view)
// that keeps the window within its screen when the content's minimum is
// larger than the screen's free area: the content then scrolls rather than
// reaching past the screen's edge or being squeezed below its minimum,
// where fields cut their texts short. Its minimum is the content's minimum
// where the screen has room for that, else what the screen leaves once the
// rest of the window (frame, menu bar, tool bars) is counted; scroll bars
// show only when the window is smaller than the content's minimum, and
// without them it is the content alone, frameless.
//
// It never scrolls by finger: a touch goes to the content (a jog button held,
// the 3D view turned) as it would without it.
class ScreenFitArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit ScreenFitArea(QWidget *parent = nullptr);

    // Replaces the content; the area deletes it when replaced or deleted, as
    // QScrollArea does, and follows its minimum.
    void setContent(QWidget *content);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What the window took around the area when its minimum was last told.
    QSize m_around{-1, -1};
};
