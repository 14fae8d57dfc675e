/*
 * Shows library macros in a table and collects edits in MacroAction objects until they are stored.
 * fillTable gets the objects from the derived page's readMacros, keeps them in m_macros and puts
 * each address into its row; an edited cell passes through onItemChanged to its object and sets
 * m_dirty, and save hands the objects to storeMacros. Code that writes cells itself drops the
 * itemChanged connection first, so that filling does not count as an edit. setUpTable must run
 * before load, because the table pointer is used unchecked afterwards.
 */
#include "ui/settings/LibraryMacrosPage.h"

#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "macros/ui/ScriptItemDelegate.h"
#include "widgets/MessageBoxes.h"
#include "widgets/StringItemDelegate.h"
#include "widgets/ThemeManager.h"

#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

namespace {
// These values index the table's columns directly, so their order must match the columns of the
// form: Id is 0, Script 4 and BaseId 5.
enum Column { Id, Name, Description, HotKey, Script, BaseId };
}

LibraryMacrosPage::LibraryMacrosPage(QWidget *parent)
    : QWidget(parent)
{
}

LibraryMacrosPage::~LibraryMacrosPage()
{
    // The table is destroyed later than the macros, and its rows still hold their addresses. With
    // the connection gone no late cell change can reach a deleted macro. m_table is null if
    // setUpTable never ran.
    if (m_table)
        disconnect(m_itemChanged);
    clearMacros();
}

void LibraryMacrosPage::clearMacros()
{
    qDeleteAll(m_macros);
    m_macros.clear();
}

void LibraryMacrosPage::setUpTable(QTableWidget *table, QPushButton *restore)
{
    m_table = table;
    markInlineLineEdits({table});
    table->horizontalHeader()->setDefaultSectionSize(180);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setDefaultSectionSize(100);
    table->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->setColumnHidden(Id, true);
    table->setColumnHidden(BaseId, true);
    table->setColumnHidden(HotKey, true);
    table->setItemDelegateForColumn(Script, new ScriptItemDelegate(this));
    table->setItemDelegateForColumn(Name, new StringItemDelegate(this, 8));
    connect(restore, &QPushButton::clicked, this, &LibraryMacrosPage::restoreCurrent);
    m_itemChanged = connect(table, &QTableWidget::itemChanged, this, &LibraryMacrosPage::onItemChanged);
}

QStringList LibraryMacrosPage::resourceParts(const QString &path)
{
    QFile file(path);
    // Text mode turns each "\r\n" into "\n", so the parts come out with plain line feeds.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes).split(QStringLiteral("__macro_splitter__"));
}

QString LibraryMacrosPage::unquoteSql(const QString &value)
{
    // replace() works in place, hence the copy. Replaced text is not scanned again, so four quotes
    // in a row become two, not one.
    QString text = value;
    return text.replace(QStringLiteral("''"), QStringLiteral("'"));
}

void LibraryMacrosPage::load()
{
    MacroManager *manager = MacroManager::instance();
    // load() runs at every opening, and a second connection would refill the table twice for each
    // reload. Without a manager the flag stays false, so the next load tries again.
    if (manager && !m_following) {
        m_following = true;
        connect(manager, &MacroManager::macrosLoaded, this, [this]() {
            if (!m_dirty)
                fillTable();
        });
    }
    // A dialog opened again starts from what is stored, as a new one does.
    m_dirty = false;
    fillTable();
}

void LibraryMacrosPage::save()
{
    // A page without edits writes nothing, so accepting the dialog does not rewrite its macros.
    if (!m_dirty)
        return;
    // Cleared first: the reload the store announces refills the page.
    m_dirty = false;
    storeMacros(m_macros);
}

void LibraryMacrosPage::revert()
{
    m_dirty = false;
    fillTable();
}

void LibraryMacrosPage::fillTable()
{
    // Placing an item in the table emits itemChanged, which would mark the page as edited while it
    // is only being filled. It also keeps onItemChanged away from the old rows, whose macros are
    // deleted on the next line.
    disconnect(m_itemChanged);
    clearMacros();
    m_table->setRowCount(0);
    const QList<MacroAction *> read = readMacros();
    for (MacroAction *macro : read) {
        m_macros.append(macro);
        addMacroRow(macro);
    }
    m_itemChanged = connect(m_table, &QTableWidget::itemChanged, this, &LibraryMacrosPage::onItemChanged);
}

void LibraryMacrosPage::addMacroRow(MacroAction *macro)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    auto *id = new QTableWidgetItem(macro->id().toString());
    // The macro's address travels in the hidden id cell, so a row finds its object without relying
    // on its position in m_macros. macroOfRow reads it back as quintptr, and the type must stay
    // the same in both places.
    id->setData(Qt::UserRole, QVariant::fromValue(quintptr(macro)));
    m_table->setItem(row, Id, id);
    auto *name = new QTableWidgetItem(macro->name());
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    name->setTextAlignment(Qt::AlignCenter);
    m_table->setItem(row, Name, name);
    auto *description = new QTableWidgetItem(macro->description());
    description->setTextAlignment(Qt::AlignCenter);
    m_table->setItem(row, Description, description);
    m_table->setItem(row, Script, new QTableWidgetItem(macro->script()));
    m_table->setItem(row, BaseId, new QTableWidgetItem(QString::number(macro->baseId())));
}

MacroAction *LibraryMacrosPage::macroOfRow(int row) const
{
    const QTableWidgetItem *id = m_table->item(row, Id);
    if (!id)
        return nullptr;
    const QVariant address = id->data(Qt::UserRole);
    return address.isValid() ? reinterpret_cast<MacroAction *>(address.value<quintptr>()) : nullptr;
}

void LibraryMacrosPage::onItemChanged(QTableWidgetItem *item)
{
    MacroAction *macro = macroOfRow(item->row());
    if (!macro)
        return;
    switch (item->column()) {
    case Name:
        macro->setName(item->text());
        break;
    case Description:
        macro->setDescription(item->text());
        break;
    case Script:
        macro->setScript(item->text());
        break;
    default:
        // Changes in the id, hot key and row id columns reach no macro and do not mark the page as
        // edited.
        return;
    }
    m_dirty = true;
}

void LibraryMacrosPage::restoreCurrent()
{
    const int row = m_table->currentRow();
    if (row < 0) {
        showInformationMessage(this, QString(), tr("Please select macro you would like to restore"), QMessageBox::Ok);
        return;
    }
    const QTableWidgetItem *name = m_table->item(row, Name);
    const QTableWidgetItem *id = m_table->item(row, Id);
    // The id text is kept for the answer instead of the row or the macro pointer: a reload while
    // the box is open deletes the macros and may move the rows.
    const QString idText = id ? id->text() : QString();
    const QString text = tr("Are you sure you want to restore default code of \"%1\" macro?")
                             .arg(name ? name->text() : QString());
    QMessageBox *box = showQuestionMessage(this, QString(), text, QMessageBox::Ok | QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::finished, this, [this, idText](int result) {
        if (result == QMessageBox::Ok)
            restoreMacro(idText);
    });
}

void LibraryMacrosPage::restoreMacro(const QString &idText)
{
    // The rows may have been refilled while the question was open.
    int row = -1;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        if (m_table->item(r, Id) && m_table->item(r, Id)->text() == idText)
            row = r;
    }
    if (row < 0)
        return;
    // The shipped scripts are kept in their SQL form, so the quotes are undoubled only now, when
    // one is put to use.
    const QString script = unquoteSql(m_defaultScripts.value(idText));
    if (MacroAction *macro = macroOfRow(row))
        macro->setScript(script);
    m_dirty = true;
    // The macro has already been given the script and the page marked as edited, so the cell is
    // updated for display only, without going through onItemChanged.
    disconnect(m_itemChanged);
    if (QTableWidgetItem *cell = m_table->item(row, Script))
        cell->setText(script);
    m_itemChanged = connect(m_table, &QTableWidget::itemChanged, this, &LibraryMacrosPage::onItemChanged);
}
