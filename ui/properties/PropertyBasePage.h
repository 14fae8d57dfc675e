#pragma once

#include <QList>
#include <QString>

class QComboBox;
class QWidget;

// Second base of the pages that assign controller ports to functions (feed
// rate control and plasma). One port must not serve two functions, within a
// page or across these pages, and some functions must have a port at all.
//
// Every port combo carries the dynamic property "humanName", the name of
// the function it serves; messages are made of these names. Each page
// answers, for a port text, which of its functions uses it now
// (usedPortName), and checks its own choices before it saves: a failed check
// shows a critical message box and the page writes nothing. The other pages
// are set once by the properties dialog; null entries are skipped.
class PropertyBasePage
{
public:
    explicit PropertyBasePage(const QString &pageName) : m_pageName(pageName) {}

    QString pageName() const { return m_pageName; }
    void setOtherPages(const QList<PropertyBasePage *> &pages) { m_otherPages = pages; }
    const QList<PropertyBasePage *> &otherPages() const { return m_otherPages; }

    // The "humanName" of the first answering combo showing the port; empty
    // when none does or the page answers for no combo in its mode.
    virtual QString usedPortName(const QString &port) const = 0;

    static QString humanName(const QComboBox *combo);
    static void setHumanName(QComboBox *combo, const QString &name);

protected:
    ~PropertyBasePage() = default;

    // The answer of the combos for the port.
    static QString answerOf(const QList<QComboBox *> &combos, const QString &port);
    // No combo's port serves a function of another page; otherwise "Ports
    // are the same" over the parent and false.
    bool checkAcrossPages(const QList<QComboBox *> &combos, QWidget *parent) const;

private:
    QString m_pageName;
    QList<PropertyBasePage *> m_otherPages;
};
