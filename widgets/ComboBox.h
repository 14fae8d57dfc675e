#pragma once

#include <QComboBox>
#include <QFont>

#include <optional>

// The console's command line and the tool selector: an editable combo that
// can keep a history of entered lines (newest first, at most maxCount(), the
// oldest dropped), reports Return, and shows a placeholder in its own font
// while nothing is selected.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

    bool historyMode() const { return m_historyMode; }
    void setHistoryMode(bool on) { m_historyMode = on; }

    bool placeholderShown() const { return m_placeholderShown; }
    void setPlaceholderShown(bool shown);
    QString placeholderText() const { return m_placeholderText; }
    void setPlaceholderText(const QString &text);
    // An empty optional paints in the widget's own font.
    void setPlaceholderFont(const std::optional<QFont> &font);
    void setTextFont(const std::optional<QFont> &font);
    std::optional<QFont> textFont() const { return m_textFont; }

    // Puts the current text first in the history and selects nothing, so the
    // line is empty (or shows the placeholder) for the next command.
    void pushCurrentToHistory();

signals:
    // After Return or keypad Enter has been handled by the combo box.
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void makeRoom();

    bool m_historyMode = false;
    bool m_placeholderShown = false;
    QString m_placeholderText;
    std::optional<QFont> m_placeholderFont;
    std::optional<QFont> m_textFont;
};
