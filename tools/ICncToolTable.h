#pragma once

// The controller's tool table as the main window writes it.
class ICncToolTable
{
public:
    virtual ~ICncToolTable() = default;
    // The number of entries of the connected controller's table (its highest
    // slot); 0 without a board.
    virtual int maxToolNumber() const = 0;
    // Queues "G10L1P<number>Z<length>R<radius>T<pocket>" for a number in
    // 1..maxToolNumber and answers true; false, nothing sent, otherwise.
    virtual bool setCncTool(int number, double length, double radius, int pocket) = 0;
};

#include "settings/CncSettings.h"

// The main window as the tools dialog reaches it: the controller's tool
// table and the per-controller settings record with its file.
class IAtcHost : public ICncToolTable
{
public:
    // The connected controller's record, made with its defaults when missing.
    virtual CncSettings::CncConfig &cncSettings() = 0;
    // Writes every controller's record to "cnc_cfg.ini".
    virtual bool saveCncSettings() = 0;
};
