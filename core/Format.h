#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// "hh:mm:ss" with at least two digits each; hours are not capped.
QString formatDuration(qint64 msec);
// The byte count with two decimals and the largest fitting unit ("1.50 Kb").
QString formatByteSize(int bytes);
// The units a G-code line's numbers are written in.
enum class GcodeUnits { Millimetres, Inches };
// The largest magnitude the board reads as a number: it keeps numbers as
// single-precision floats, and a larger one reads as infinite.
constexpr double gcodeNumberLimit = 3.4028234663852886e38;
// Whether a value can be written as a G-code number: finite and within
// gcodeNumberLimit.
bool isGcodeNumber(double value);
// Written in place of a value that cannot be a G-code number: a character
// the link never sends (the controller's commands refuse a line holding it),
// so that such a line is refused whole rather than sent with a guess such as
// "0" in its place.
constexpr char16_t unwritableNumberMark = u'\uFFFD';
// The line holds a number that could not be written.
bool holdsUnwritableNumber(QStringView line);
// Why such a line is not sent, for the operator.
QString unwritableNumberRefusal(const QString &line);
// The one way a number becomes G-code text (a word of a line the program
// writes itself): fixed notation, never an exponent, which the board refuses
// ("1E+06" gets error:20), rounded to three decimals in millimetres and four
// in inches and never to a count of significant digits ("150000.5" stays
// "150000.5", "1234.5678" is "1234.568"); trailing zeros and a bare point are
// dropped ("80", "-12.345"), and a value that rounds to zero is "0", never
// "-0". A value that is no G-code number (isGcodeNumber) is never written as
// one: the text is unwritableNumberMark, and the line made with it is
// refused; a caller that may hold such a value refuses it with its own
// message before it makes the line.
QString formatGcodeNumber(double value, GcodeUnits units = GcodeUnits::Millimetres);
// The same text written into a buffer of at least gcodeNumberCapacity
// characters, without a terminating zero: its length; -1, nothing written,
// for a value that is no G-code number (the caller refuses its line). For
// the rewrites of whole programs (tens of millions of numbers), which cannot
// afford a string per number.
constexpr int gcodeNumberCapacity = 320;
int writeGcodeNumber(char *buffer, double value, GcodeUnits units = GcodeUnits::Millimetres);
// Degrees reduced to 0 <= a < 360.
double normalizeAngle(double degrees);
// The shorter arc between two angles given in 0..360.
double angleDistance(double a, double b);
// The first non-blank application-local data folder, or an empty string.
QString appDataLocation();

QStringList toStringList(const QList<int> &values);
// Text that is no number reads as 0.
QList<int> toIntList(const QStringList &texts);
