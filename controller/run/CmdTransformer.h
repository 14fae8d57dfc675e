#pragma once

#include <QObject>
#include <QString>

// Rewrites a program line before it is sent. An executor applies its
// transformers in the order they were added, each to the previous one's
// result; an empty result drops the line.
class CmdTransformer : public QObject
{
    Q_OBJECT
public:
    explicit CmdTransformer(QObject *parent = nullptr) : QObject(parent) {}

    virtual QString transform(const QString &line) = 0;
    // The same for a line whose program line is known: a line of a
    // subprogram body, taken while the program's own cursor stands on the
    // calling line. -1 is the line the program handed out last.
    virtual QString transformAt(const QString &line, int lineIndex)
    {
        Q_UNUSED(lineIndex)
        return transform(line);
    }
};
