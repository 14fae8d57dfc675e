#pragma once

#include <QAbstractButton>
#include <QColor>

class QPropertyAnimation;

// A sliding on/off switch for an output the operator may switch. A click only
// emits clicked(): the owner sends the command and sets the state it reports,
// so the switch never shows a state the machine does not have.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(int offset READ offset WRITE setOffset)
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    ToggleSwitch(int id, QWidget *parent = nullptr);

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

    void setCheckedColor(const QColor &color) { m_checkedColor = color; }
    QString checkedText() const { return m_checkedText; }

    // Sets the state at once; the knob slides to its place in 150 ms, from
    // wherever it is (an interrupted slide turns back smoothly).
    void setCheckedAnimated(bool on);
    void switchOff() { setCheckedAnimated(false); }
    // False, with nothing changed, for another switch's id. A non-empty text
    // switches on whatever `on` says, and shows left of the knob while on.
    bool setState(int id, const QString &text, bool on);

    // The knob's left edge in pixels: 3 when off.
    int offset() const { return m_offset; }
    void setOffset(int offset);

    QPropertyAnimation *animation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Clicks leave the state to the owner.
    void nextCheckState() override {}

private:
    int m_id = 0;
    int m_offset = 3;
    QColor m_checkedColor = Qt::gray;
    QColor m_uncheckedColor = Qt::gray;
    QString m_checkedText;
    QPropertyAnimation *m_animation;
};
