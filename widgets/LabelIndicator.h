#pragma once

#include <QColor>
#include <QLabel>

// A lamp showing one controller signal: a filled circle or rounded rectangle
// with a centred text. It decides nothing itself; its owner sets colours,
// texts and states. Each lamp carries an id so that an owner of many can offer
// one update to all of them and let the right one take it (setState).
class LabelIndicator : public QLabel
{
    Q_OBJECT
public:
    enum ColorRole { Active = 0, Inactive = 1, Text = 2 };

    // 30 pixels high and `width` wide; the defaults give a round 30-pixel lamp.
    explicit LabelIndicator(QWidget *parent = nullptr, int id = 0, int width = 30, int radius = 15,
                            const QString &text = QString());

    // Role 0 active, 1 inactive, 2 text colour; other roles are ignored. Takes
    // effect at the next state change or repaint.
    void setColor(const QColor &color, int role);

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

    // False, with nothing changed, when the id is another lamp's. Otherwise a
    // non-empty text lights the lamp and shows the text (or keeps the lamp's
    // own with keepText); an empty text lights it with keepText and darkens and
    // clears it without. Repaints at once.
    bool setState(int id, const QString &text, bool keepText);

    // Choose the fill without repainting.
    void setActive(bool active);
    void setInactive();
    void setBold(bool bold);

    QColor fillColor() const { return m_fill; }
    QColor activeColor() const { return m_active; }
    QColor inactiveColor() const { return m_inactive; }
    int radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_id;
    int m_radius;
    QColor m_active = Qt::red;
    QColor m_inactive = Qt::gray;
    QColor m_text = Qt::white;
    QColor m_fill = m_inactive;
};
