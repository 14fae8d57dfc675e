#pragma once

#include "controller/Tool.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// The tangential-blade options of a task; -1 rates are "not set".
struct TanBladeTaskAttributes
{
    double tanBladeFeedRate = -1.0;
    double tanBladeTurnRate = -1.0;
    double tanBladeActivationAngle = 0.0;
    double workpieceSurfaceZCoord = 0.0;
    double cutDepth = 0.0;
    double divingRate = 0.0;
    double safeZ = 0.0;
    double arcTollerance = 0.0;
    QString rotationDirection = QStringLiteral("clockwise");
};

// The options of one task of a task list.
// Placeholder until the task lists are built: the values the task programs
// read, as plain members (the task list file gives them their values then).
struct TaskAttributes : TanBladeTaskAttributes
{
    enum ToolChangeType { Manual = 0, Auto = 1 };

    QString gcodeFile;
    QList<int> selectedExecutors;
    controller::Tool::ToolType mode = controller::Tool::Milling;
    bool setLaserHeight = false;
    double laserHeight = 0.0;
    bool toolChange = false;
    ToolChangeType toolChangeType = Manual;
    QString toolChangeMacro;
    QString toolMeasureMacro;
    bool moveToToolChangePosition = false;
    int toolNumber = 0;
    bool pauseBeforeTaskStart = false;
    bool macroCallBefore = false;
    QStringList macroBefore;
    bool macroCallAfter = false;
    QStringList macroAfter;
    bool overrideXYFeedRate = false;
    double XYFeedRate = -1.0;
    bool overrideWorkProfile = false;
    int workProfile = -1;

    // The program file's name without its folder.
    QString fileName() const { return QFileInfo(gcodeFile).fileName(); }
    // The file is a drawing: its suffix is exactly "dxf".
    bool isDxfSource() const { return QFileInfo(gcodeFile).suffix() == QLatin1String("dxf"); }
};
