#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

namespace controller {

// The cutter radius compensation mode of the G-code parser.
enum class RadiusCorrectionMode : quint8 {
    NotSet = 0, // not produced by the "$G" answer; for models that have seen none yet
    G40 = 1,    // no correction
    G41 = 2,    // tool left of the path
    G42 = 3,    // tool right of the path
};

// The values of the controller's "$G" answer that the program uses.
class CncParserState : public QObject
{
    Q_OBJECT
public:
    explicit CncParserState(QObject *parent = nullptr);

    int tool() const { return m_tool; }
    int feed() const { return m_feed; }
    double spindleSpeed() const { return m_spindleSpeed; }
    // The coordinate system word ("G54"); empty until the first answer.
    QString coordSystem() const { return m_coordSystem; }
    RadiusCorrectionMode radiusCorrection() const { return m_radiusCorrection; }

    // Reads the answer: every response line of "$G" joined with "; ".
    // Values not found keep their value; each changed value emits its signal.
    void parseParserState(const QString &text);

    // Every value back to its default, with the signals of those that change.
    virtual void reset();

signals:
    void feedChanged();
    void spindleSpeedChanged();
    void coordSystemChanged();
    void radiusCorrectionChanged();
    void toolChanged();

private:
    int m_tool = 0;
    int m_feed = 0;
    double m_spindleSpeed = 0.0;
    QString m_coordSystem;
    RadiusCorrectionMode m_radiusCorrection = RadiusCorrectionMode::G40;

    void setTool(int tool);
    void setFeed(int feed);
    void setSpindleSpeed(double speed);
    void setCoordSystem(const QString &word);
    void setRadiusCorrection(RadiusCorrectionMode mode);
};

} // namespace controller

Q_DECLARE_METATYPE(controller::RadiusCorrectionMode)
