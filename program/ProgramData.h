#pragma once

#include "core/ObjectHelpers.h"
#include "program/AProgramDataLines.h"
#include "program/BlockStorage.h"
#include "program/SequentialStorage.h"

#include <QString>
#include <QStringView>

#include <functional>

class QIODevice;
class ProgramWithData;

// The root data object of a program: its text, read from a file or given as a
// string, and a table of its lines read by index. A line is a view into the
// loaded text; lines edited later take their new text from a separate
// append-only store, and insertion and removal move only pointers, so neither
// the text nor the other lines are ever copied. The table is sized for
// programs of millions of lines.
class ProgramData : public AProgramDataLines
{
    Q_OBJECT
public:
    using LineIndex = sequential_storage<QStringView *>;

    // The program is the one that owns this data; it is usually also the
    // parent, but the program class lives above this library and is known
    // here only by name.
    explicit ProgramData(QObject *parent = nullptr, ProgramWithData *program = nullptr);
    ~ProgramData() override;

    // Reads the file on this and every later load.
    QString open(const QString &fileName);
    // Takes the text on the next load.
    QString setText(const QString &text);
    QString setText(QString &&text);
    void setAfterLoadHook(std::function<void()> hook);

    // An empty, untitled program that stays loaded.
    void clear();
    // Writes every line followed by CRLF; false when nothing was written.
    bool save(const QString &fileName);
    // Exchanges the complete contents with the other data object.
    void swapData(ProgramData *other);
    // Exchanges only the text and the lines: each object keeps its file
    // name, the text it loads from, its saved state and its program, so a
    // program shows other lines (a height-map compensated copy) under its
    // own name. Between resetStart and resetEnd of this object.
    void swapLines(ProgramData *other);

    // Valid indexes are 0 .. lineCount() - 1; there is no range test.
    int lineCount() const;
    const QStringView *line(int i) const;
    int textLength() const;
    const LineIndex &lineIndex() const;

    void setLineText(int i, const QString &text);
    void insertLines(int i, int count);
    void removeLines(int i, int count);

    // Counts every change of the lines (a load, an unload, a reset, an
    // edit): two equal revisions of this object are the same lines. Never
    // goes back, also across swapData.
    quint64 revision() const { return m_revision; }

    QString fileName() const;
    ProgramWithData *program() const;
    bool contentSaved() const;
    bool hasLoadedLines() const;

    // While the guard lives, changes leave contentSaved alone.
    ScopeGuard contentSavedChangeBlocker();

    int memUsage() const override;

    // Reads the whole device as text in the system's encoding (a Unicode
    // byte-order mark selects a Unicode encoding). Throws the error text when
    // the device fails before its end.
    virtual QString read(QIODevice *device);

signals:
    void fileNameChanged();
    void contentSavedChanged();
    void hasLoadedLinesChanged();

protected:
    void loadImpl() override;
    void unloadImpl() override;

private:
    class ProgramDataImpl;
    // Reads the text from its file (or takes the one given) and splits it.
    void loadText();
    void updateHasLoadedLines();
    void markChanged();
    // swapData, and with keepNames swapLines.
    void swapWith(ProgramData *other, bool keepNames);
    ProgramDataImpl *d;
    quint64 m_revision = 0;
};
