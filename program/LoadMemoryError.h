#pragma once

#include <QString>

#include <new>

// A load of a program that ran out of memory, and how far it came. Thrown in
// place of the std::bad_alloc that a parse or a read ran into, by the code
// that knows which line it was at; derived from std::bad_alloc, so that
// every handler of failed allocations still takes it. Its text is for the
// operator: what could not be done, and the line reached (lines are counted
// from 1).
class LoadMemoryError : public std::bad_alloc
{
public:
    explicit LoadMemoryError(QString text) : m_text(std::move(text)) {}

    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return "not enough memory to load the program"; }

    // The toolpath's model, parsed up to that line.
    static QString toolpathText(int line);
    // The job time estimate, parsed up to that line.
    static QString estimateText(int line);
    // The program's text, split into that many lines.
    static QString programText(int lines);
    // Anything else of a load.
    static QString loadText();

private:
    QString m_text;
};
