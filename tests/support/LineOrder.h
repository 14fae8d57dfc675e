#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// True when the expected lines come in this order in the list (others may
// come between them): what a board received, or what a run sent.
inline bool inOrder(const QStringList &lines, const QStringList &expected)
{
    int at = 0;
    for (const QString &line : lines) {
        if (at < expected.size() && line == expected.at(at))
            ++at;
    }
    return at == expected.size();
}

} // namespace testsupport
