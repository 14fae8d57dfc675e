#pragma once

#include <QString>

namespace executivenode {

// The offset of a head's working point from the machine's common work zero,
// X to C (only X, Y and Z are used; A to C are carried in the stored text).
class ZeroOffset
{
public:
    ZeroOffset(double x = 0, double y = 0, double z = 0, double a = 0, double b = 0, double c = 0);

    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }
    double a() const { return m_a; }
    double b() const { return m_b; }
    double c() const { return m_c; }
    void setX(double value) { m_x = value; }
    void setY(double value) { m_y = value; }
    void setZ(double value) { m_z = value; }
    void setA(double value) { m_a = value; }
    void setB(double value) { m_b = value; }
    void setC(double value) { m_c = value; }

    // "x,y,z,a,b,c", each as a G-code number (formatGcodeNumber: three
    // decimals, never an exponent; 12.3456789 is written 12.346), since
    // the offset becomes the words of a G92 line.
    QString toString() const;
    // Splits at ",", dropping empty parts, and reads the first six parts as
    // X to C; a part that is not a number is 0, a missing one 0.
    void fromString(const QString &text);

    // Every component a finite number within machine::maxReach of 0.
    bool isWithinReach() const;

    // first - second, component by component.
    static ZeroOffset difference(const ZeroOffset &first, const ZeroOffset &second);

    bool operator==(const ZeroOffset &other) const;

private:
    double m_x;
    double m_y;
    double m_z;
    double m_a;
    double m_b;
    double m_c;
};

} // namespace executivenode
