/*
 * Puts file choices and questions through three process-wide function slots. Each public call
 * first looks at its slot and runs a Qt dialog only when that is empty. Only getOpenFileNames()
 * reads and writes settings; the other calls leave them alone.
 */
#include "widgets/FileDialog.h"

#include "settings/MainSettings.h"
#include "widgets/MessageBoxes.h"
#include "widgets/MotionQuestion.h"

#include <QFileInfo>


namespace {
FileDialog::OpenFunction &openFunction()
{
    // A local static is built on first use, so a setter may run before main(). The returned
    // reference serves both reading and replacing the function.
    static FileDialog::OpenFunction f;
    return f;
}
FileDialog::SaveFunction &saveFunction()
{
    static FileDialog::SaveFunction f;
    return f;
}
FileDialog::AskFunction &askFunction()
{
    static FileDialog::AskFunction f;
    return f;
}

QStringList chooseOpen(QWidget *parent, const QString &caption, const QString &folder, const QString &filters,
                       QString *selected)
{
    // An empty std::function tests false, which selects the Qt dialog.
    if (openFunction())
        return openFunction()(parent, caption, folder, filters, selected);
    return QFileDialog::getOpenFileNames(parent, caption, folder, filters, selected);
}
} // namespace

QString FileDialog::gcodeFilter()
{
    return tr("G-Code files (*.gcode *.nc *.ncc *.cnc *.ngc *.tap *.txt)");
}

QString FileDialog::programFilters(bool withDxf)
{
    QStringList filters{gcodeFilter()};
    if (withDxf)
        filters << tr("DXF files (*.dxf)");
    filters << tr("All files (*.*)");
    // Qt splits the filter list at ";;". With DXF the list has three entries, without it two.
    return filters.join(QStringLiteral(";;"));
}

QStringList FileDialog::getOpenFileNames(QWidget *parent, MainSettings *settings, bool withDxf)
{
    // Passed in as the filter to preselect, and overwritten with the one the operator chose.
    QString selected = settings ? settings->taskLastExtension.value() : QString();
    const QString folder = settings ? settings->lastFolder.value() : QString();
    const QStringList files = chooseOpen(parent, tr("Open"), folder, programFilters(withDxf), &selected);
    if (files.isEmpty() || !settings)
        return files;
    // The first file stands for the whole choice: /jobs/a.nc and /jobs/b.nc both give /jobs.
    const QString chosenFolder = QFileInfo(files.first()).absolutePath();
    if (chosenFolder != settings->lastFolder.value())
        settings->lastFolder.setValue(chosenFolder);
    if (selected != settings->taskLastExtension.value())
        settings->taskLastExtension.setValue(selected);
    return files;
}

QString FileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    // The chosen filter is received only to satisfy the call and is then dropped.
    QString selected;
    const QStringList files = chooseOpen(parent, caption, folder, filter, &selected);
    return files.isEmpty() ? QString() : files.first();
}

QString FileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    if (saveFunction())
        return saveFunction()(parent, caption, folder, filter);
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QMessageBox::StandardButton FileDialog::ask(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                            const QString &text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    // The replacement is not given the default button, so it cannot tell which one was requested.
    if (askFunction())
        return askFunction()(parent, icon, title, text, buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    giveButtonMnemonics(&box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton FileDialog::askBeforeMotion(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                        const QString &text, QMessageBox::StandardButtons buttons)
{
    // Shares its slot with ask(), so one replacement answers both kinds of question.
    if (askFunction())
        return askFunction()(parent, icon, title, text, buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    // Prepared after the constructor has added the buttons, among which the safe one is picked,
    // and before exec() shows the box.
    motion_question::prepare(&box);
    // For standard buttons exec() returns the button's enum value, which makes the cast valid.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// A replacement stays in force for the whole process until it is set again, so a test that
// installs one has to put back an empty function.
void FileDialog::setOpenFunction(OpenFunction function) { openFunction() = std::move(function); }
void FileDialog::setSaveFunction(SaveFunction function) { saveFunction() = std::move(function); }
void FileDialog::setAskFunction(AskFunction function) { askFunction() = std::move(function); }
