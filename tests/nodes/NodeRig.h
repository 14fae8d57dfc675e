#pragma once

// The controller on the fake board with what the executive nodes and work
// profiles read through the application's accessors: main settings, a
// configuration database in a temporary folder (made from the built-in
// default when the file is new), a gantry machine and the four managers.
// session() runs the steps a new controller session runs in the main window,
// in the same order, and waits for the lines they framed to be answered.

#include "tests/support/BoardFree.h"
#include "controller/AdvancedMode.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "core/machine/MachineDescriptor.h"
#include "execution/ModalFrame.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "macros/Macro.h"
#include "nodes/ExecutiveNode.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "settings/CncBaseSettings.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestMainProvider.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace testsupport {

inline QString uniqueNodesConnection()
{
    static int counter = 0;
    return QStringLiteral("nodes_test_%1").arg(++counter);
}

struct NodeRig
{
    // The database file lies in the folder, so that a second rig on the same
    // folder sees what the first stored.
    explicit NodeRig(const QString &folder = QString())
    {
        if (folder.isEmpty())
            m_dir = std::make_unique<QTemporaryDir>();
        const QString path = (folder.isEmpty() ? m_dir->path() : folder) + QStringLiteral("/config.db");
        database.reset(SettingsBase::open(path, uniqueNodesConnection(), true));
        descriptor.setMachineType(machine::Gantry);
        provider.controllerObject = board.controller.get();
        provider.mainSettingsObject = settings.get();
        provider.settingsBaseObject = database.get();
        provider.machineDescriptorObject = &descriptor;
        provider.macroManagerObject = &macros;
        provider.commandBindingManagerObject = &bindings;
        provider.workProfileManagerObject = &profiles;
        provider.executiveNodeManagerObject = &nodes;
        provider.executiveNodesObject = &nodes;
        provider.executiveNodeAxesObject = &nodes;
        // It follows the settings and the board from the provider.
        advancedMode = std::make_unique<AdvancedMode>();
        provider.advancedModeObject = advancedMode.get();
    }

    ~NodeRig() { drainPostedEvents(); }

    bool open() { return board.openReady(); }
    // Opens, runs the session steps and gives the base profile; null when
    // any of it failed.
    WorkProfile *openBaseProfile() { return open() && session() ? profiles.baseProfile() : nullptr; }

    // The session steps of the main window: the controller's row (isNew
    // when it was made now), macros, bindings, work profiles with the base
    // profile, the default nodes for a new row, the nodes.
    bool session(bool *isNewRow = nullptr)
    {
        controller::CncInfo *info = board.controller->cncInfo();
        bool isNew = false;
        const std::optional<int> id = CncBaseSettings().controllerId(info->boardKey(), isNew);
        if (!id)
            return false;
        info->setControllerId(*id);
        if (isNewRow)
            *isNewRow = isNew;
        macros.loadMacros();
        bindings.loadBindings();
        profiles.loadProfiles();
        profiles.ensureBaseProfile();
        if (advancedMode->isEnabled())
            profiles.setBasicConfigRates();
        if (isNew) {
            QList<controller::Tool::ToolType> extra;
            if (info->hasPlasma())
                extra << controller::Tool::Plasma;
            nodes.createDefaultNodes(extra);
        }
        nodes.loadNodes();
        return framesWritten();
    }

    // The lines the program framed of its own (a head's offset, say) go one
    // after the answer to the other: true once the last of them is answered.
    bool framesWritten()
    {
        return ControllerBoard::waitFor([this]() { return testsupport::boardIsFree(board.controller.get()); });
    }

    // A hidden user macro of the script and the binding of the command word
    // to it, both stored; the binding.
    CommandBinding *storeBinding(const QString &command, const QString &script)
    {
        auto *macro = new MacroAction(QUuid::createUuid(), 0, 0, command, QString(), script);
        macro->setHidden(true);
        macros.addUserMacro(macro);
        macros.saveMacros();
        auto *binding = new CommandBinding;
        binding->setCommand(command);
        binding->setMacros({macro->id()});
        bindings.addBinding(binding);
        bindings.saveBindings();
        return binding;
    }

    // A head of the type stored for the current controller; pneumatic when
    // activation and deactivation scripts are given (their command words
    // M1xx). Its id; the nodes are not reloaded.
    int storeNode(const QString &name, controller::Tool::ToolType type, const QString &on = QString(),
                  const QString &off = QString())
    {
        executivenode::ExecutiveNode node(name, type);
        if (!on.isNull()) {
            auto *driver = new executivenode::ToolDriverPneumatic;
            node.setToolDriver(driver);
            driver->setPin(QStringLiteral("O1"));
            CommandBinding *activation = storeBinding(QStringLiteral("M%1").arg(nextWord++), on);
            driver->setActivationBinding(activation);
            driver->setActivationMacro(macros.macro(activation->macros().first()));
            CommandBinding *deactivation = storeBinding(QStringLiteral("M%1").arg(nextWord++), off);
            driver->setDeactivationBinding(deactivation);
            driver->setDeactivationMacro(macros.macro(deactivation->macros().first()));
        }
        if (WorkProfile *base = profiles.baseProfile())
            node.setWorkProfileId(base->id());
        nodes.saveNode(&node);
        return node.id();
    }

    controller::config::Config *config() const { return board.controller->config(); }
    controller::CncInfo *info() const { return board.controller->cncInfo(); }

    // Rows of a table as maps of column -> value, in ascending id.
    QList<QVariantMap> rows(const QString &table, const QString &where = QString()) const
    {
        QList<QVariantMap> result;
        const auto query = database->executeQuery(QStringLiteral("SELECT * FROM %1 %2 ORDER BY id")
                                                      .arg(table, where.isEmpty() ? QString() : "WHERE " + where));
        while (query->next()) {
            QVariantMap row;
            const QSqlRecord record = query->record();
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i), query->value(i));
            result << row;
        }
        return result;
    }

    // The "$" lines the board received since its record was last cleared.
    QStringList settingLines() const
    {
        QStringList lines;
        for (const QString &command : board.fake.receivedCommands()) {
            if (command.startsWith(QLatin1Char('$')) && command.contains(QLatin1Char('=')))
                lines << command;
        }
        return lines;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    ControllerBoard board;
    TestMainProvider provider;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    std::unique_ptr<SettingsBase> database;
    machine::MachineDescriptor descriptor;
    MacroManager macros;
    CommandBindingManager bindings;
    ExecutiveNodeManager nodes;
    WorkProfileManager profiles;
    std::unique_ptr<AdvancedMode> advancedMode;
    // The command word of the next pneumatic head's activation.
    int nextWord = 100;
};

} // namespace testsupport
