#pragma once

#include "visualizer/ShaderDrawable.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

class QFontMetrics;
class Renderer;

// The head-up texts over the 3D view. Left column: the bounds of the drawable
// the renderer last fitted (at the bottom), seven status lines (a reply line,
// feed, spindle or laser, inputs, outputs, extension-board inputs and
// outputs), the keyboard-control line, the analog inputs and the current tool.
// Right column, right-aligned 10 pixels from the edge: the job time
// "elapsed / estimate" with a progress bar while both are known, the send
// buffer, the vertex count, the frame rate and the task-list repeat counter.
//
// The overlay only stores what the view hands it and lays it out in the
// renderer's painter pass. As a drawable it also shows the default axis
// tripod of a ShaderDrawable. A progress total of zero shows no bar. A bound
// that is not a number (no drawable fitted, a box of no extent) reads "-".
//
// The view's buttons lie over its top right corner (the reserved area): no
// text runs under them. Where a view is too small for the texts at their
// places (a small screen, a scaled desktop), they are packed instead of
// overlapping: the empty status lines give up their places, a line too
// long for the room beside the buttons is wrapped at its blanks, the right
// column leaves out the vertex count, the frame rate and the task-list
// counter (in that order) to stay below the buttons, and the left column's
// upper lines that would reach the bounds at the bottom are left out.
class TextOverlay : public ShaderDrawable
{
    Q_OBJECT
public:
    static constexpr int statusLineCount = 7;

    // One text of the layout: its baseline start and its colour (invalid:
    // the text colour).
    struct Text
    {
        QPoint position;
        QString text;
        QColor color;
        bool operator==(const Text &other) const
        {
            return position == other.position && text == other.text && color == other.color;
        }
    };
    struct Layout
    {
        QVector<Text> texts;
        bool progressBar = false;
        QRect barOutline;
        QRect barFill;
    };

    TextOverlay(Renderer *renderer, QObject *parent = nullptr);

    void setElapsed(qint64 milliseconds) { assign(m_elapsed, milliseconds); }
    void setEstimate(qint64 milliseconds) { assign(m_estimate, milliseconds); }
    void setProgressTotal(int total) { assign(m_progressTotal, total); }
    // The run's done line, handed on line by line: a text frame is asked
    // only when what the view shows of it (the whole percentage, the bar's
    // fill in pixels) changes, a few times in a long run.
    void setProgressCurrent(int current);
    // A total of -1 keeps the stored total.
    void setTaskListIteration(int iteration, int total);
    void setKeyboardControlOn(bool on) { assign(m_keyboardOn, on); }
    void setKeyboardLineShown(bool shown) { assign(m_keyboardShown, shown); }
    void setStatusText(const QString &text) { assign(m_statusLines[0], text); }
    void setFeedLine(const QString &text) { assign(m_statusLines[1], text); }
    void setSpindleLine(const QString &text) { assign(m_statusLines[2], text); }
    void setInputsLine(const QString &text) { assign(m_statusLines[3], text); }
    void setOutputsLine(const QString &text) { assign(m_statusLines[4], text); }
    void setExtInputsLine(const QString &text) { assign(m_statusLines[5], text); }
    void setExtOutputsLine(const QString &text) { assign(m_statusLines[6], text); }
    void setBufferLine(const QString &text) { assign(m_bufferText, text); }
    void setToolPair(int first, int second);
    void setTextColor(const QColor &color) { assign(m_color, color); }
    void setAnalogInputs(const QList<double> &values);
    // The part of the view the buttons cover, in the view's pixels; none by default.
    void setReservedArea(const QRect &area) { m_reserved = area; }
    QRect reservedArea() const { return m_reserved; }

    qint64 elapsed() const { return m_elapsed; }
    qint64 estimate() const { return m_estimate; }
    int progressTotal() const { return m_progressTotal; }
    int progressCurrent() const { return m_progressCurrent; }
    QString statusLine(int index) const { return m_statusLines[index]; }
    QString bufferLine() const { return m_bufferText; }
    QStringList analogLines() const { return m_analogLines; }
    QColor textColor() const { return m_color; }

    // Where every text goes in a view of the given size, with the font's
    // metrics; paint() draws exactly this.
    Layout layout(const QFontMetrics &metrics, int width, int height) const;
    // The largest rectangle of that view that no text, the progress bar nor
    // the reserved area covers (a few pixels kept around them): where a fit
    // may put the drawing so that no text lies over it. Asked at a fit, not
    // at every frame.
    QRect freeArea(const QFontMetrics &metrics, int width, int height) const;

    void paint(QPainter *painter, const TMatrix &worldToWindow, double pixelsPerUnit) override;
    // The boxes, with the pixels their smoothed edges reach, of the texts
    // and the bar that layout() places otherwise than the last paint did
    // (another text, place or colour), where they were and where they are.
    QRegion textChangeArea(const QFontMetrics &metrics, int width, int height) override;

private:
    // A text that changes is painted again over the scene the view kept:
    // the scene itself stays as it was drawn.
    template<typename T>
    void assign(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        notifyTextChanged();
    }
    // The percentage and the bar's fill that a done line shows; none
    // without a bar. Until a bar is painted its width is not known, and
    // every change counts.
    QPair<int, int> shownProgress(int current) const;
    Renderer *m_renderer;
    // The width of the last bar painted, -1 before one is.
    int m_paintedBarWidth = -1;
    // What the last paint painted, in its colour.
    Layout m_painted;
    QColor m_paintedColor;
    bool m_hasPainted = false;
    int m_taskIteration = 0;
    int m_taskTotal = 0;
    int m_progressTotal = 0;
    int m_progressCurrent = 0;
    qint64 m_elapsed = 0;
    qint64 m_estimate = 0;
    bool m_keyboardOn = false;
    bool m_keyboardShown = false;
    QString m_statusLines[statusLineCount];
    QString m_bufferText;
    QStringList m_analogLines;
    int m_toolPair[2] = {0, 0};
    QColor m_color;
    QRect m_reserved;
};
