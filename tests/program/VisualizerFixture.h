#pragma once

#include "core/UserInterface.h"
#include "program/GCodeGeometry.h"
#include "program/GcodeViewParse.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "tests/support/TestMainProvider.h"

#include <QEventLoop>
#include <QSignalSpy>

#include <memory>

// A program whose toolpath is parsed as the 3D view has it parsed, with the
// dialogs it asks for recorded instead of shown.
namespace visfixture {

class RecordingDialog : public ADialog
{
public:
    using ADialog::ADialog;
    void show() override {}
};

class RecordingProgress : public AProgressDialog
{
public:
    using AProgressDialog::AProgressDialog;
    void setMaximum(int) override {}
    void setValue(int) override {}
    void setLabelText(const QString &) override {}
    void exec() override
    {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    void accept() override
    {
        if (m_loop)
            m_loop->quit();
    }

private:
    QEventLoop *m_loop = nullptr;
};

// Records the dialogs the data asks for.
class RecordingInterface : public AUserInterface
{
public:
    ADialog *createDialog(QObject *parent, int type, const QString &title, const QString &text,
                          const QList<ADialog::Action> &actions) override
    {
        questions << text;
        types << type;
        return new RecordingDialog(type, title, text, actions, parent);
    }
    AProgressDialog *createProgressDialog(QObject *owner) override
    {
        progressOwners << owner;
        return new RecordingProgress();
    }

    QStringList questions;
    QList<int> types;
    QList<QObject *> progressOwners;
};

// A program and its visualizer data, set up the way the 3D view does it.
struct Fixture
{
    // kind: the machine kind the parser is set up for (0 gantry, 1 rotary, 2 lathe).
    explicit Fixture(bool visible = true, int kind = 0)
    {
        provider.userInterfaceObject = &ui;
        data.setChildInitializer<VisualizerProgramData>([this, visible, kind](VisualizerProgramData *vis) {
            vis->setDialogParent(&window);
            vis->setVisibleCheck([visible]() { return visible; });
            vis->setParserConfigurator([this, kind](GcodeViewParse *parse) {
                ++configured;
                parse->setKind(kind);
                parse->setArcStep(1.0, false);
            });
        });
        vis = data.ensureChild<VisualizerProgramData>();
        loads = std::make_unique<QSignalSpy>(vis, &AProgramData::dataLoad);
    }

    int segments() const { return vis->geometry()->lines().count(); }

    testsupport::TestMainProvider provider;
    RecordingInterface ui;
    QObject window;
    ProgramData data;
    VisualizerProgramData *vis = nullptr;
    int configured = 0;
    std::unique_ptr<QSignalSpy> loads;
};

} // namespace visfixture
