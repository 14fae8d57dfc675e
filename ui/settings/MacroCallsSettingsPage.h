#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractItemModel;
class QModelIndex;

namespace Ui {
class MacroCallsSettingsPage;
}

// The "Macro calls" page of the settings dialog: the command bindings shown
// for this controller (global ones and its own) in their order on the left,
// the macros of the current binding in run order on the right. The hidden
// columns of a binding row keep its id, its macro list (the right table
// writes every change back to it) and its row id ("0" for a row added
// here). Nothing reaches the manager or the database before save(): rows
// become bindings with indexes 0, 1, 2 ... in table order, new ones global
// and enabled as checked, and the removed rows' bindings are deleted.
class MacroCallsSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit MacroCallsSettingsPage(QWidget *parent = nullptr);
    ~MacroCallsSettingsPage() override;

    // The macros to choose from: column 0 the id text, column 1 the name
    // (the user macros page's model, as edited there).
    void load(QAbstractItemModel *macros);
    void save();
    void fillBindings();

    Ui::MacroCallsSettingsPage *form() const { return ui; }
    const QStringList &removedIds() const { return m_removedIds; }

private slots:
    void on_cmdBindingsCommandsUp_clicked();
    void on_cmdBindingsCommandsDown_clicked();
    void on_cmdBindingsCommandsAdd_clicked();
    void on_cmdBindingsCommandsRemove_clicked();
    void on_cmdBindingsMacrosUp_clicked();
    void on_cmdBindingsMacrosDown_clicked();
    void on_cmdBindingsMacrosAdd_clicked();
    void on_cmdBindingsMacrosRemove_clicked();

private:
    void onCurrentBindingChanged(const QModelIndex &current);
    void syncBindingMacros();
    void connectSync();
    void moveBinding(bool up);

    Ui::MacroCallsSettingsPage *ui;
    QStringList m_removedIds;
    QMetaObject::Connection m_sync;
};
