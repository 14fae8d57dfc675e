#pragma once

#include "program/DxfConverter.h"

#include <QLineF>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>

#include <memory>

class DxfElement;

namespace dxf {
// A move shorter than this (mm) is not cut: it would write the same
// coordinates (three decimals), or its direction would be the rounding's,
// not the drawing's.
constexpr double shortestSpan = 0.0005;
} // namespace dxf

// Writes the moves of one kind of tool for the segments of a drawing. Each
// operation appends the G-code text it produces to the tool's output (UTF-8;
// one buffer, since a drawing may give millions of lines). The tool keeps where the
// last move ended and whether the tool is up across the whole drawing. A
// value that makes no valid program (a feed not above 0, a coordinate that
// is not a finite number) is still written, and named by problem(), so the
// conversion can refuse the program.
class GcodeTool : public QObject
{
    Q_OBJECT
public:
    explicit GcodeTool(const GcodeToolSettings *settings);

    virtual void raise() = 0;
    virtual void plunge() = 0;
    virtual void cutTo(double x, double y, double angle) = 0;
    virtual void segment(const QLineF &line) = 0;
    virtual void polyline(const QVector<QLineF> &lines) = 0;
    virtual void element(DxfElement *element, const QPointF &offset) = 0;
    virtual void finish() = 0;
    virtual void start() = 0;
    virtual void rapidTo(double x, double y) = 0;
    virtual void turnBlade(double angle) = 0;
    virtual void turn(double angle) = 0;

    // The text written so far.
    QByteArray &output() { return m_out; }
    // The text written so far, handed over; the output is empty after it.
    QByteArray takeOutput();

    bool isRaised() const { return m_raised; }
    QPointF position() const { return m_position; }
    // The first reason the text written so far is no valid program; empty
    // while it is one.
    QString problem() const { return m_problem; }

protected:
    // Appends a number as every G-code word of the program writes it
    // (formatGcodeNumber, millimetres: fixed notation, at most three
    // decimals, 150000.5 stays 150000.5). A number that is not finite (or
    // beyond 1e17, which no machine reaches) is a problem.
    void number(double value);
    void text(const QString &text) { m_out += text.toUtf8(); }
    void text(const char *text) { m_out += text; }
    void text(char c) { m_out += c; }
    // The F word of a feed; a feed not above 0 is a problem.
    void feedWord(double feed, const char *kind);
    void setProblem(const QString &problem);

    const GcodeToolSettings *m_settings;
    // The axis letters, UTF-8, ready to append.
    QByteArray m_bladeAxis;
    QByteArray m_zAxis;
    bool m_raised = true;
    // Where the last move ended. Where the machine stands when the program
    // starts is not known (the operator may have jogged away from the
    // origin): the first cut is always reached by a rapid move, never cut
    // from an assumed origin.
    QPointF m_position;
    bool m_positionKnown = false;

private:
    QByteArray m_out;
    QString m_problem;
};

// The tangential blade: a knife that must point along the cut, turned by a
// rotary axis and lifted by a Z axis or by two commands. Turns up to the
// activation angle are made in the cut, larger ones with the blade up. The
// blade angle accumulates and is never wrapped.
class TanBladeGcodeTool : public GcodeTool
{
    Q_OBJECT
public:
    explicit TanBladeGcodeTool(const GcodeToolSettings *settings) : GcodeTool(settings) {}

    void raise() override;
    void plunge() override;
    // A cut with the blade at `angle`; exactly 0 means no angle word (the
    // blade already points along the cut).
    void cutTo(double x, double y, double angle) override;
    void segment(const QLineF &line) override;
    void polyline(const QVector<QLineF> &lines) override;
    void element(DxfElement *element, const QPointF &offset) override;
    void finish() override;
    void start() override;
    void rapidTo(double x, double y) override;
    void turnBlade(double angle) override;
    void turn(double angle) override;

    // The signed shortest turn (degrees, within ±180) from the blade angle to
    // the direction from the position to the target.
    double angleDelta(const QPointF &target) const;
    // Turns the blade toward the target, lifting it for a turn above the
    // activation angle; writes nothing when it already points there (within
    // what three decimals of an angle show).
    void turnTowards(const QPointF &target);
    // The unsigned angle (degrees, 0 to 180) between two directions.
    static double angleBetween(double a, double b);

    double bladeAngle() const { return m_bladeAngle; }

private:
    enum FeedMode { NoFeed = 0, CutFeed = 1, TurnFeed = 2, DivingFeed = 3 };
    void cut(double x, double y, bool withAngle, double angle);

    int m_feedMode = NoFeed;
    double m_bladeAngle = 0;
};

// The tool the settings name; null for a kind there is no tool for.
std::unique_ptr<GcodeTool> createTanBladeGcodeTool(const GcodeToolSettings *settings);
