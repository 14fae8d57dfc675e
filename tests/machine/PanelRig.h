#pragma once

// A machine panel as the main view sets it up, against the fake board: the
// jog rig's controller, a command facade with the real jog controller, the
// panel given its services and loaded from the settings, shown in a window.

#include "machine/ControlFunctions.h"
#include "settings/ui/SettingsAdapter.h"
#include "tests/machine/JogRig.h"

#include <QDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace machinetest {

template<typename Panel>
class PanelRig : public JogRig
{
public:
    std::unique_ptr<ControlFunctions> facade;
    QWidget window;
    Panel *panel = nullptr;

    PanelRig()
    {
        facade = std::make_unique<ControlFunctions>(jogController.get());
        ServiceOwner(&executor, facade.get(), &vars).handDownTo(facade.get());
        new QVBoxLayout(&window);
    }

    ~PanelRig() { delete panel; }

    // Makes the panel inside the window (the child of a parent, when given),
    // hands it the services, loads it from the settings and shows the window.
    Panel *createPanel(QWidget *parent = nullptr)
    {
        panel = new Panel(parent ? parent : &window);
        if (!parent)
            window.layout()->addWidget(panel);
        ServiceOwner(&executor, facade.get(), &vars).handDownTo(panel);
        panel->setup(settings.get());
        panel->loadAll();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("The panel's window was not exposed");
        return panel;
    }

    template<typename W>
    W *child(const QString &name) const
    {
        return panel->template findChild<W *>(name);
    }

    // A picture of the window for a person to look at, in the test's folder.
    void screenshot(const QString &name)
    {
        QDir dir(QCoreApplication::applicationDirPath());
        dir.mkpath(QStringLiteral("screenshots"));
        window.grab().save(dir.filePath(QStringLiteral("screenshots/%1.png").arg(name)));
    }
};

} // namespace machinetest
