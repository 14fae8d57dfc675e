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
