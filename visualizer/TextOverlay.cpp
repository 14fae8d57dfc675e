#include "visualizer/TextOverlay.h"

#include "core/Format.h"
#include "visualizer/Renderer.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kMargin = 10;

QString number3(float value)
{
    return QString::number(double(value), 'f', 3);
}
} // namespace

TextOverlay::TextOverlay(Renderer *renderer, QObject *parent)
    : ShaderDrawable(parent)
    , m_renderer(renderer)
{
}

void TextOverlay::setTaskListIteration(int iteration, int total)
{
    assign(m_taskIteration, iteration);
    if (total != -1)
        assign(m_taskTotal, total);
}

void TextOverlay::setToolPair(int first, int second)
{
    assign(m_toolPair[0], first);
    assign(m_toolPair[1], second);
}

void TextOverlay::setAnalogInputs(const QList<double> &values)
{
    QStringList lines;
    for (int i = 0; i < values.size(); ++i)
        lines.append(tr("AIN%1: %2 V").arg(i + 1).arg(values.at(i)));
    assign(m_analogLines, lines);
}

TextOverlay::Layout TextOverlay::layout(const QFontMetrics &metrics, int width, int height) const
{
    Layout result;
    const int lh = metrics.height();
    const int y0 = height - (4 * lh + kMargin);
    auto left = [&](int y, const QString &text, const QColor &color = QColor()) {
        result.texts.append(Text{QPoint(kMargin, y), text, color});
    };
    auto right = [&](int y, const QString &text) {
        result.texts.append(Text{QPoint(width - metrics.horizontalAdvance(text) - kMargin, y), text, QColor()});
    };

    // Left column: the fitted bounds at the bottom, the status lines from the top.
    const BoundingBox bounds = m_renderer ? m_renderer->focusLocalBounds() : BoundingBox();
    const Vector3D &lo = bounds.min();
    const Vector3D &hi = bounds.max();
    const Vector3D size = bounds.size();
    left(y0, QStringLiteral("X: %1 ... %2").arg(number3(lo[0]), number3(hi[0])));
    left(y0 + lh, QStringLiteral("Y: %1 ... %2").arg(number3(lo[1]), number3(hi[1])));
    left(y0 + 2 * lh, QStringLiteral("Z: %1 ... %2").arg(number3(lo[2]), number3(hi[2])));
    left(y0 + 3 * lh, QStringLiteral("%1 / %2 / %3").arg(number3(size[0]), number3(size[1]), number3(size[2])));

    int y = kMargin;
    for (const QString &line : m_statusLines) {
        y += lh;
        left(y, line);
    }
    if (m_keyboardShown) {
        y += lh;
        left(y, tr("Keyboard control: %1").arg(m_keyboardOn ? tr("on") : tr("off")),
             m_keyboardOn ? QColor(Qt::red) : QColor());
    }
    for (const QString &line : m_analogLines) {
        y += lh;
        left(y, line);
    }
    y += lh;
    left(y, tr("Tool: %1, %2").arg(m_toolPair[0]).arg(m_toolPair[1]));

    // Right column.
    const QString timeLine = formatDuration(m_elapsed) + QStringLiteral(" / ") + formatDuration(m_estimate);
    right(y0, timeLine);
    // Without a total there is no share to show (and nothing to divide by).
    if (m_elapsed != 0 && m_estimate != 0 && m_progressTotal != 0) {
        const int a = metrics.horizontalAdvance(timeLine);
        const int b = y0 - 2 * lh;
        const double ratio = double(m_progressCurrent) / m_progressTotal;
        right(b, QStringLiteral("%1%").arg(int(ratio * 100)));
        const int top = b + lh / 2;
        const QPoint topLeft(width - a - kMargin, top);
        result.progressBar = true;
        result.barOutline = QRect(topLeft, QPoint(width - 11, top + lh / 2 - 1));
        result.barFill = QRect(topLeft, QPoint(width - a - 11 + int(a * ratio), top + lh / 2 - 1));
    }
    right(y0 + lh, m_bufferText);
    right(y0 + 2 * lh, tr("Vertices: %1").arg(m_renderer ? m_renderer->verticesDrawn() : 0));
    right(y0 + 3 * lh, QStringLiteral("FPS: %1").arg(m_renderer ? m_renderer->measuredFps() : 0));
    QString tasks = tr("Tasklist repeat: %1").arg(m_taskIteration);
    if (m_taskTotal != 0)
        tasks += tr(" of %1").arg(m_taskTotal);
    right(y0 + 4 * lh, tasks);
    return result;
}

void TextOverlay::paint(QPainter *painter, const TMatrix &worldToWindow, double pixelsPerUnit)
{
    Q_UNUSED(worldToWindow)
    Q_UNUSED(pixelsPerUnit)
    if (!m_renderer)
        return;
    const Layout texts = layout(painter->fontMetrics(), m_renderer->width(), m_renderer->height());
    const QPen textPen(m_color);
    painter->setPen(textPen);
    for (const Text &text : texts.texts) {
        if (text.color.isValid()) {
            painter->setPen(text.color);
            painter->drawText(text.position, text.text);
            painter->setPen(textPen);
        } else {
            painter->drawText(text.position, text.text);
        }
    }
    if (texts.progressBar) {
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(texts.barOutline);
        painter->setBrush(QBrush(m_color, Qt::SolidPattern));
        painter->drawRect(texts.barFill);
    }
}
