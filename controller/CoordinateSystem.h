#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace controller {

// The work coordinate system the controller has active, its G-code word, and
// a remembered system to select again after the controller fell back to its
// default (program end, check mode).
class CoordinateSystem : public QObject
{
    Q_OBJECT
public:
    // The number is the P word of G10 L2/L20; CURRENT (P0) is the active system.
    enum Type { CURRENT = 0, G54, G55, G56, G57, G58, G59, G59_1, G59_2 };
    Q_ENUM(Type)

    explicit CoordinateSystem(QObject *parent = nullptr);

    Type current() const { return m_current; }
    // "G54" .. "G59.2"; empty for CURRENT.
    QString currentCode() const { return typeCode(m_current); }
    static QString typeCode(Type type);
    // Looks an enum key ("G59_1") up; leaves type alone and returns false when it is none.
    static bool typeFromKey(const QString &key, Type *type);
    // The type of a code in any case; the current system for an empty or unknown code.
    Type typeOf(const QString &code) const;
    Type typeFromCode(const QString &code) const { return typeOf(code); }

    // Makes the code's system current; true only when it is valid and new.
    bool setCurrentFromCode(const QString &code);
    // As setCurrentFromCode; unless silent, asks the controller to select the
    // system (sendCommand with the code as given).
    bool select(const QString &code, bool silent);

    // Calls f for G54 .. G59.2 with their position 0..7.
    static void forEachType(const std::function<void(Type, int)> &f);

    void remember();
    // Selects the remembered system on the controller once, then forgets it.
    void restore();
    void forget();
    Type remembered() const { return m_remembered; }

signals:
    void changed();
    void sendCommand(const QString &code);

private:
    Type m_current = CURRENT;
    Type m_remembered = CURRENT;
};

} // namespace controller
