#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// "hh:mm:ss" with at least two digits each; hours are not capped.
QString formatDuration(qint64 msec);
// The byte count with two decimals and the largest fitting unit ("1.50 Kb").
QString formatByteSize(int bytes);
// A number for a G-code word or a setting line: six significant digits
// without trailing zeros ("80.402", "1234.57"), never in exponent notation,
// which the controller does not read. A magnitude below 0.0001 is written
// as "0", one from a million up as a whole number; a value that is not
// finite as "0".
QString formatGcodeNumber(double value);
// Degrees reduced to 0 <= a < 360.
double normalizeAngle(double degrees);
// The shorter arc between two angles given in 0..360.
double angleDistance(double a, double b);
// The first non-blank application-local data folder, or an empty string.
QString appDataLocation();

QStringList toStringList(const QList<int> &values);
// Text that is no number reads as 0.
QList<int> toIntList(const QStringList &texts);
