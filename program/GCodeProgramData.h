#pragma once

#include "program/DxfConverter.h"
#include "program/ProgramData.h"

#include <functional>

// The program data of a G-code program. A drawing (a ".dxf" file, any letter
// case) is converted to G-code while it is read; the feed words of the loaded
// lines can be rewritten to the rates chosen for a run without touching the
// file.
class GCodeProgramData : public ProgramData
{
    Q_OBJECT
public:
    // A new settings record per conversion; the program data deletes it after use.
    using DxfOptionsProvider = std::function<GcodeToolSettings *()>;

    using ProgramData::ProgramData;

    void setDxfOptionsProvider(DxfOptionsProvider provider) { m_dxfOptionsProvider = std::move(provider); }
    // Who converts drawings; without one a drawing is refused with a message.
    void setDxfConverterFactory(dxf::FileConverterFactory factory) { m_converterFactory = std::move(factory); }

    // The file's text, or the G-code converted from a drawing.
    QString read(QIODevice *device) override;

    // Rewrites the feed word of the loaded lines; -1 leaves that kind of feed
    // as it is. The linear feed goes to lines with an X or Y word and to lines
    // that hold only a (perhaps numbered) feed word; the rotary feed to lines
    // with an A word and neither X nor Y. Only the F word is touched. The
    // feeds are per minute in millimetres (degrees for the rotary feed): a
    // line under G20 (the last G20/G21 of the lines up to it, in file order;
    // millimetres before the first) gets the feed divided by 25.4, with four
    // decimals, which the board reads back as the same rate. A feed
    // that is not a finite number is not written into any line. Changes go
    // through setLineText; callers that must keep the program "saved" wrap
    // the call in contentSavedChangeBlocker().
    void overrideFeeds(double linearFeed, double rotaryFeed);

private:
    DxfOptionsProvider m_dxfOptionsProvider;
    dxf::FileConverterFactory m_converterFactory;
};
