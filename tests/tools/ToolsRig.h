#pragma once

// The tools pages as the tools dialog shows them: a temporary "config.db"
// opened by the real database code, the controller connected over TCP to the
// fake board speaking as a board with a tool changer, and a user interface
// that records every question.

#include "controller/CncGrblParams.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "settings/SettingsBase.h"
#include "settings/ToolHoldersSettings.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"
#include "tools/ICncToolTable.h"

#include <QStringList>

#include <memory>

namespace toolstest {

inline QString uniqueConnection()
{
    static int counter = 0;
    return QStringLiteral("tools_test_%1").arg(++counter);
}

// Writes the controller's tool table the way the main window does.
class ControllerToolTable : public ICncToolTable
{
public:
    explicit ControllerToolTable(controller::Controller *c) : m_controller(c) {}
    int maxToolNumber() const override { return m_controller->cncInfo()->options(); }
    bool setCncTool(int number, double length, double radius, int pocket) override
    {
        if (number < 1 || number > maxToolNumber())
            return false;
        m_controller->send(QStringLiteral("G10L1P%1Z%2R%3T%4")
                               .arg(number)
                               .arg(QString::number(length, 'g', 6), QString::number(radius, 'g', 6))
                               .arg(pocket));
        return true;
    }

private:
    controller::Controller *m_controller;
};

struct Rig
{
    static constexpr int controllerId = 1;

    // Declared first: the controller may read it until it is gone.
    std::unique_ptr<controller::config::Config> ownConfig;
    testsupport::TempDir dir;
    std::unique_ptr<SettingsBase> db;
    testsupport::ControllerBoard board;
    testsupport::TestMainProvider provider;
    testsupport::RecordingUserInterface ui;
    ControllerToolTable toolTable{board.controller.get()};

    // toolEntries: the size of the board's tool table; atc: it reports a
    // tool changer.
    explicit Rig(int toolEntries = 6, bool atc = true)
    {
        db.reset(SettingsBase::open(dir.filePath(QStringLiteral("config.db")), uniqueConnection(), true));
        provider.settingsBaseObject = db.get();
        provider.controllerObject = board.controller.get();
        provider.userInterfaceObject = &ui;
        board.fake.setToolChanger(true);
        QStringList info = board.fake.buildInfo();
        for (QString &line : info) {
            if (line.startsWith(QLatin1String("[OPT:")))
                line = QStringLiteral("[OPT:VNMHL,35,254,%1]").arg(toolEntries);
        }
        if (atc)
            info << QStringLiteral("[ATC]");
        board.fake.setBuildInfo(info);
    }

    // Connects and gives the board its controller id, as the main window does.
    bool open()
    {
        if (!board.openReady())
            return false;
        board.controller->cncInfo()->setControllerId(controllerId);
        return true;
    }

    // Reads the board's tool table ("$#") into the controller's record.
    bool readToolTable()
    {
        controller::CncGrblParams *params = board.controller->cncGrblParams();
        params->clear();
        board.controller->requestGrblParams();
        const int entries = board.controller->cncInfo()->options();
        return board.waitFor([params, entries]() { return params->count() == entries; });
    }

    // Puts a configuration with exactly these values in the controller's
    // place (the controller's own holds every key).
    controller::config::Config *useConfig(const controller::config::ConfigValues &values)
    {
        ownConfig = std::make_unique<controller::config::Config>(false, nullptr, values);
        board.controller->configSlot.setLink(nullptr);
        board.controller->configSlot.setObject(ownConfig.get());
        return ownConfig.get();
    }

    int tool(int number, double radius = 0, double measured = 0)
    {
        return db->executeInsert(QStringLiteral("INSERT INTO tool_database (tool_db_no, length, radius, measured_length, "
                                                "comment) VALUES (%1, 10, %2, %3, '')")
                                     .arg(number)
                                     .arg(radius)
                                     .arg(measured))
            .value_or(0);
    }
    int holder(int toolId, double measured = 0)
    {
        return ToolHoldersSettings().insertHolder(
            ToolHolderRecord(0, controllerId, 0, toolId, 0, 0, 0, 0, measured, 0, 0, 0, QString(), 0), db.get());
    }
    // The G-code lines the board received, without status requests.
    QStringList lines(const QString &prefix) const
    {
        QStringList out;
        for (const QString &c : board.fake.receivedCommands()) {
            if (c.startsWith(prefix))
                out << c;
        }
        return out;
    }
};

} // namespace toolstest
