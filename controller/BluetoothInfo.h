#pragma once

#include <QDebug>
#include <QObject>
#include <QString>
#include <QStringList>

namespace controller {

// What the Bluetooth module reports to "$BT": whether it is on, its name,
// its PIN and an error code. The PIN is only kept for display: it never goes
// to the log (see the debug output and maskedLines).
class BluetoothInfo : public QObject
{
    Q_OBJECT
public:
    explicit BluetoothInfo(QObject *parent = nullptr);
    BluetoothInfo(const QStringList &answerLines, QObject *parent = nullptr);

    const QStringList &lines() const { return m_lines; }
    // The answer lines with the PIN masked, for logs.
    QStringList maskedLines() const;
    // The line with its value masked when it is the PIN line, else unchanged.
    static QString maskPinLine(const QString &line);

    bool isOn() const { return m_on; }
    QString name() const { return m_name; }
    QString pin() const { return m_pin; }
    int errorCode() const { return m_errorCode; }

    // Takes the other answer; emits changed() only when the lines differ.
    void assign(const BluetoothInfo &other);
    BluetoothInfo &operator=(const BluetoothInfo &other)
    {
        assign(other);
        return *this;
    }
    bool operator==(const BluetoothInfo &other) const { return m_lines == other.m_lines; }
    bool operator!=(const BluetoothInfo &other) const { return !(*this == other); }

signals:
    void changed();

private:
    QStringList m_lines;
    bool m_on = false;
    QString m_name;
    QString m_pin;
    int m_errorCode = 0;

    void parseBluetoothInfo();
};

// Shows the parsed answer with the PIN masked.
QDebug operator<<(QDebug debug, const BluetoothInfo &info);

} // namespace controller
