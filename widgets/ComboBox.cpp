/*
 * Extends the combo box with a bounded history and its own painting of the closed box. The setters
 * store a value and ask for a repaint only when it differs; paintEvent() then picks text and font
 * from what is stored. Both ways into the history, the Return key and pushCurrentToHistory(), call
 * makeRoom() first.
 */
#include "widgets/ComboBox.h"

#include <QKeyEvent>
#include <QStylePainter>

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void ComboBox::setPlaceholderShown(bool shown)
{
    if (m_placeholderShown == shown)
        return;
    m_placeholderShown = shown;
    update();
}

void ComboBox::setPlaceholderText(const QString &text)
{
    if (m_placeholderText == text)
        return;
    m_placeholderText = text;
    update();
}

void ComboBox::setPlaceholderFont(const std::optional<QFont> &font)
{
    if (m_placeholderFont == font)
        return;
    m_placeholderFont = font;
    update();
}

void ComboBox::setTextFont(const std::optional<QFont> &font)
{
    if (m_textFont == font)
        return;
    m_textFont = font;
    update();
}

void ComboBox::makeRoom()
{
    // With maxCount() 10 and 10 entries, row 9 goes and the new line becomes the tenth; with 9
    // entries nothing is removed.
    if (m_historyMode && count() == maxCount())
        removeItem(maxCount() - 1);
}

void ComboBox::pushCurrentToHistory()
{
    makeRoom();
    insertItem(0, currentText());
    // Deselecting also clears the edit line, so it must come after currentText() has been read.
    // Equal lines aren't merged here.
    setCurrentIndex(-1);
}

void ComboBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Before the combo box inserts the typed line, so that it has room.
    if (key == Qt::Key_Return && m_historyMode)
        makeRoom();
    QComboBox::keyPressEvent(event);
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        emit returnPressed();
}

void ComboBox::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    if (m_textFont)
        painter.setFont(*m_textFont);
    // Only the option's copy of the text is replaced, so currentText() never returns the
    // placeholder. Without a placeholder font, the text font set above stays in force.
    if (m_placeholderShown && currentIndex() == -1) {
        option.currentText = m_placeholderText;
        if (m_placeholderFont)
            painter.setFont(*m_placeholderFont);
    }
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
