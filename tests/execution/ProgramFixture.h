#pragma once

// A G-code program as the program view loads it: its text in program data,
// its parsed toolpath (and subprogram table) in the visualizer data below it,
// built at once without a progress dialog.

#include "execution/GCodeProgram.h"
#include "program/GcodeViewParse.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestMainProvider.h"

#include <QString>

namespace testsupport {

struct ProgramFixture
{
    ProgramFixture()
    {
        provider.userInterfaceObject = &ui;
        data.setChildInitializer<VisualizerProgramData>([](VisualizerProgramData *vis) {
            vis->setVisibleCheck([]() { return true; });
            vis->setParserConfigurator([](GcodeViewParse *parse) { parse->setArcStep(0.5, false); });
        });
        vis = data.ensureChild<VisualizerProgramData>();
        program.setData(&data);
    }
    explicit ProgramFixture(const QString &text) : ProgramFixture() { load(text); }

    // True when the text and its toolpath loaded.
    bool load(const QString &text) { return data.setText(text).isNull() && vis->isLoaded(); }

    TestMainProvider provider;
    RecordingUserInterface ui;
    GCodeProgram program;
    ProgramData data{nullptr, &program};
    VisualizerProgramData *vis = nullptr;
};

} // namespace testsupport
