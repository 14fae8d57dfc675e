#pragma once

#include "program/DxfConverter.h"

#include <QLineF>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>

#include <memory>

class DxfElement;

// Writes the moves of one kind of tool for the segments of a drawing. Each
// operation returns the G-code text it produces. The tool keeps where the
// last move ended and whether the tool is up across the whole drawing. A
// value that makes no valid program (a feed not above 0, a coordinate that
// is not a finite number) is still written, and named by problem(), so the
// conversion can refuse the program.
class GcodeTool : public QObject
{
    Q_OBJECT
public:
    explicit GcodeTool(const GcodeToolSettings *settings) : m_settings(settings) {}

    virtual QString raise() = 0;
    virtual QString plunge() = 0;
    virtual QString cutTo(double x, double y, double angle) = 0;
    virtual QString segment(const QLineF &line) = 0;
    virtual QString polyline(const QVector<QLineF> &lines) = 0;
    virtual QString element(DxfElement *element, const QPointF &offset) = 0;
    virtual QString finish() = 0;
    virtual QString start() = 0;
    virtual QString rapidTo(double x, double y) = 0;
    virtual QString turnBlade(double angle) = 0;
    virtual QString turn(double angle) = 0;

    bool isRaised() const { return m_raised; }
    QPointF position() const { return m_position; }
    // The first reason the text written so far is no valid program; empty
    // while it is one.
    QString problem() const { return m_problem; }

protected:
    // Number forms with a point as decimal separator whatever the locale.
    QString integer(int value);
    QString general(double value);
    QString fixed(double value);
    // The F word of a feed; a feed not above 0 is a problem.
    QString feedWord(int feed, const char *kind);
    QString feedWord(double feed, const char *kind);
    void setProblem(const QString &problem);

    const GcodeToolSettings *m_settings;
    bool m_raised = true;
    QPointF m_position;

private:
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

    QString raise() override;
    QString plunge() override;
    // A cut with the blade at `angle`; exactly 0 means no angle word (the
    // blade already points along the cut).
    QString cutTo(double x, double y, double angle) override;
    QString segment(const QLineF &line) override;
    QString polyline(const QVector<QLineF> &lines) override;
    QString element(DxfElement *element, const QPointF &offset) override;
    QString finish() override;
    QString start() override;
    QString rapidTo(double x, double y) override;
    QString turnBlade(double angle) override;
    QString turn(double angle) override;

    // The signed shortest turn (degrees, within ±180) from the blade angle to
    // the direction from the position to the target.
    double angleDelta(const QPointF &target) const;
    // The text that turns the blade toward the target, lifting it for a turn
    // above the activation angle; empty when it already points there.
    QString turnTowards(const QPointF &target);
    // The unsigned angle (degrees, 0 to 180) between two directions.
    static double angleBetween(double a, double b);

    double bladeAngle() const { return m_bladeAngle; }

private:
    enum FeedMode { NoFeed = 0, CutFeed = 1, TurnFeed = 2, DivingFeed = 3 };
    QString cut(double x, double y, bool withAngle, double angle);

    int m_feedMode = NoFeed;
    double m_bladeAngle = 0;
};

// The tool the settings name; null for a kind there is no tool for.
std::unique_ptr<GcodeTool> createTanBladeGcodeTool(const GcodeToolSettings *settings);
