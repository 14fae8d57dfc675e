#pragma once

#include "controller/config/ConfigApplyChain.h"

#include <QCoreApplication>
#include <QString>

class WorkProfileManager;

namespace controller::config {
class Config;
}

// A write of the controller properties dialog's pages to the board, decided
// beside the dialog: whether the base work profile follows it, and what the
// operator is told. The base profile holds the rates and accelerations of
// the step motors page: OK, which saves every page, follows always; Apply,
// which saves the page shown, only from that page. A write that sent nothing
// makes the base profile take what the board reported last; one that sent
// lines makes it follow what the board confirmed, whatever became of the
// dialog meanwhile.
class PropertiesWrite
{
    Q_DECLARE_TR_FUNCTIONS(PropertiesWrite)
public:
    enum class Trigger { Ok, Apply };

    // No write yet: nothing follows.
    PropertiesWrite() = default;
    PropertiesWrite(Trigger trigger, bool fromStepMotorsPage);

    bool followsProfile() const { return m_follows; }
    // Lines of the write went to the board.
    void chainStarted() { m_chainStarted = true; }
    bool isChainStarted() const { return m_chainStarted; }

    // Once the pages are saved: when nothing was sent, the base profile
    // takes the board's values (a null manager: nothing).
    void pagesSaved(WorkProfileManager *profiles) const;
    // Once the chain ended: the base profile follows what the board
    // confirmed. Returns what the operator is told; empty when the board
    // took every setting.
    QString chainEnded(const ConfigApplyChain::Report &report,
                       const controller::config::Config *read, WorkProfileManager *profiles) const;

    // Why no write may start: a board with Ethernet has a backup control
    // channel, which may not be the main one. Empty when it may.
    static QString channelRefusal(bool hasEthernet, int mainChannel, int backupChannel);

private:
    bool m_follows = false;
    bool m_chainStarted = false;
};
