#pragma once

#include <QList>
#include <QString>

// Second base of the pages that assign controller ports to functions (feed
// rate control and plasma). One port must not serve two functions, within
// a page or across these pages: each page answers, for a port text, which
// of its functions uses it, and checks its own choices against the others
// before it saves.
//
// The least the properties dialog needs until the port checks are built:
// the page name and the list of other pages; no page answers for a port.
class PropertyBasePage
{
public:
    explicit PropertyBasePage(const QString &pageName) : m_pageName(pageName) {}

    QString pageName() const { return m_pageName; }
    // The pages this page must not clash with; null entries are skipped.
    void setOtherPages(const QList<PropertyBasePage *> &pages) { m_otherPages = pages; }
    const QList<PropertyBasePage *> &otherPages() const { return m_otherPages; }

    // The function of this page that uses the port, or an empty text.
    virtual QString usedPortName(const QString &port) const = 0;

protected:
    ~PropertyBasePage() = default;

private:
    QString m_pageName;
    QList<PropertyBasePage *> m_otherPages;
};
