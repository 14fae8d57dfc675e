#pragma once

#include "core/Vector.h"

#include <QString>

#include <cmath>

// A program file by its name: .txt .nc .ncc .cnc .ngc .tap .gcode, any letter
// case; the same names the program file dialogs offer.
bool isGcodeFile(const QString &fileName);
// A drawing that is converted to G-code when read: .dxf, any letter case.
bool isDxfFile(const QString &fileName);
// A height-map file by its name: .map, any letter case.
bool isHeightMapFile(const QString &fileName);

// Minimum and maximum that ignore a missing value (NaN): NaN only when both are.
inline double nanMin(double a, double b)
{
    if (std::isnan(a))
        return b;
    if (std::isnan(b))
        return a;
    return a < b ? a : b;
}

inline double nanMax(double a, double b)
{
    if (std::isnan(a))
        return b;
    if (std::isnan(b))
        return a;
    return a > b ? a : b;
}

inline Vector3D nanMin(const Vector3D &a, const Vector3D &b)
{
    return Vector3D(float(nanMin(double(a[0]), double(b[0]))), float(nanMin(double(a[1]), double(b[1]))),
                    float(nanMin(double(a[2]), double(b[2]))));
}

inline Vector3D nanMax(const Vector3D &a, const Vector3D &b)
{
    return Vector3D(float(nanMax(double(a[0]), double(b[0]))), float(nanMax(double(a[1]), double(b[1]))),
                    float(nanMax(double(a[2]), double(b[2]))));
}

// b when a is missing (NaN), else a.
inline double nanOr(double a, double b)
{
    return std::isnan(a) ? b : a;
}
