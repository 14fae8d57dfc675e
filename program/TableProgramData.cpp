/*
 * Keeps a state byte and a response pointer for each program line, in two arrays that follow the
 * parent's line signals. Responses point to shared views: intern stores each distinct text once
 * and hands out the same view for every repeat. Those views live in block storage that is emptied
 * as a whole, so whoever empties it must also rewrite or release the pointers in m_responseIndex.
 * Line edits go to the parent first and come back as signals, which is where the arrays change.
 */
#include "program/TableProgramData.h"

#include "program/ProgramData.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
constexpr int statesGrowSize = 16777216;
constexpr int responseIndexGrowSize = 4194304;
constexpr int viewsGrowSize = 2097152;
constexpr int textsGrowSize = 8388608;
} // namespace

TableProgramData::TableProgramData(AProgramData *parent)
    : AProgramDataLines(parent)
    , m_states(statesGrowSize)
    , m_responseIndex(responseIndexGrowSize)
    , m_lineViews(viewsGrowSize)
    , m_editedTexts(textsGrowSize)
{
    connectLines();
}

TableProgramData::~TableProgramData() = default;

// Does nothing when the parent is not an AProgramDataLines. Each handler tests the load state
// first, because the arrays match the parent's lines only while this data is loaded.
void TableProgramData::connectLines()
{
    auto *lines = qobject_cast<AProgramDataLines *>(parentData());
    if (!lines)
        return;
    // The context object is the last member declared, so it is destroyed first and takes these
    // connections with it before the arrays the handlers use are gone.
    connect(lines, &AProgramDataLines::insertStart, &m_connectionContext, [this](int i, int n) {
        if (!isLoaded() || n <= 0)
            return;
        // Sent on before the arrays change, so a listener still sees the old lineCount();
        // insertEnd follows when the parent reports it.
        emit insertStart(i, n);
        m_states.insertGap(i, n);
        // Filling by byte works because a state is one quint8. The gap needs explicit values in
        // both arrays: In queue, and a null pointer for no response.
        std::memset(m_states.data() + i, InQueue, std::size_t(n));
        m_responseIndex.insertGap(i, n);
        std::fill_n(m_responseIndex.data() + i, n, nullptr);
    });
    connect(lines, &AProgramDataLines::insertEnd, &m_connectionContext, [this]() {
        if (isLoaded())
            emit insertEnd();
    });
    connect(lines, &AProgramDataLines::removeStart, &m_connectionContext, [this](int i, int n) {
        if (!isLoaded())
            return;
        emit removeStart(i, n);
        // Only the pointers go. The texts stay stored, since other lines may share them.
        m_states.remove(i, n);
        m_responseIndex.remove(i, n);
    });
    connect(lines, &AProgramDataLines::removeEnd, &m_connectionContext, [this]() {
        if (isLoaded())
            emit removeEnd();
    });
    // A reset replaces all lines: the table is built again from the new ones.
    connect(lines, &AProgramDataLines::resetStart, &m_connectionContext, [this]() {
        if (isLoaded())
            unload();
    });
    connect(lines, &AProgramDataLines::resetEnd, &m_connectionContext, [this]() {
        if (isUnloaded())
            load();
    });
    connect(lines, &AProgramDataLines::lineChanged, &m_connectionContext, [this](int i) {
        if (isLoaded())
            emit lineChanged(i);
    });
}

ProgramData *TableProgramData::parentProgramData() const
{
    return qobject_cast<ProgramData *>(parentData());
}

const QStringView *TableProgramData::line(int i) const
{
    return parentProgramData()->line(i);
}

QStringView TableProgramData::response(int i) const
{
    const QStringView *view = m_responseIndex[i];
    return view ? *view : QStringView();
}

void TableProgramData::setState(int i, quint8 state)
{
    // Only these two states resist Processed. Any other change is taken as given, including one
    // from Completed back to Sent.
    if (state == Processed && (m_states[i] == Running || m_states[i] == Completed))
        return;
    m_states[i] = state;
}

void TableProgramData::setResponse(int i, const QString &text)
{
    // An empty text interns to a null pointer, so setting one clears the line's response.
    m_responseIndex[i] = intern(text);
}

const QStringView *TableProgramData::intern(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    const auto found = m_interned.constFind(QStringView(text));
    if (found != m_interned.constEnd())
        return found.value();
    // The text is copied before it becomes a key: the hash holds views, and a view of the caller's
    // string would dangle once that string is gone. Two lines answered "ok" thus end up with the
    // same pointer.
    const QChar *stored = m_editedTexts.appendRun(text.constData(), text.size());
    QStringView *view = m_lineViews.take();
    new (view) QStringView(stored, text.size());
    m_interned.insert(*view, view);
    return view;
}

void TableProgramData::dropResponses()
{
    // The hash goes first, as its keys view the texts dropped below. Pointers in m_responseIndex
    // are not touched here; the caller has to overwrite them before anyone reads a response.
    m_interned.clear();
    m_lineViews.rewind();
    m_editedTexts.rewind();
}

void TableProgramData::insertLines(int i, int count)
{
    if (ProgramData *data = parentProgramData())
        data->insertLines(i, count);
}

void TableProgramData::removeLines(int i, int count)
{
    if (ProgramData *data = parentProgramData())
        data->removeLines(i, count);
}

void TableProgramData::setLineText(int i, const QString &text)
{
    if (ProgramData *data = parentProgramData())
        data->setLineText(i, text);
}

void TableProgramData::reset(int n, bool resumed)
{
    const int count = lineCount();
    if (count == 0)
        return;
    QElapsedTimer timer;
    timer.start();

    const int marked = (n < 0 || n > count) ? count : n;
    const bool restarts = n >= 0 && n < count;
    std::memset(m_states.data(), resumed ? Completed : Skipped, std::size_t(marked));
    if (restarts)
        std::memset(m_states.data() + n, InQueue, std::size_t(count - n));

    // Every response is rewritten below, so no view into the old texts survives.
    dropResponses();
    // Interned after the drop, since earlier views would be lost with it. All marked lines then
    // share one of these two pointers.
    const QStringView *ok = intern(QStringLiteral("ok"));
    const QStringView *skipped = intern(QStringLiteral("skipped"));
    if (restarts)
        std::fill_n(m_responseIndex.data() + n, count - n, nullptr);
    std::fill_n(m_responseIndex.data(), marked, resumed ? ok : skipped);

    qDebug() << "[model_data]" << "TableProgramData::reset:" << timer.elapsed();
}

void TableProgramData::loadImpl()
{
    const ProgramData *data = parentProgramData();
    // Without a ProgramData parent the table loads with no lines.
    const int n = data ? data->lineCount() : 0;
    m_states.clear();
    m_responseIndex.clear();
    dropResponses();
    m_states.resize(n);
    m_responseIndex.resize(n);
    if (n > 0) {
        std::memset(m_states.data(), InQueue, std::size_t(n));
        std::fill_n(m_responseIndex.data(), n, nullptr);
    }
}

void TableProgramData::unloadImpl()
{
    // The pointers are released together with the texts they lead to, so none outlives its view.
    m_states.release();
    m_responseIndex.release();
    m_interned.clear();
    m_lineViews.clear();
    m_editedTexts.clear();
}

int TableProgramData::memUsage() const
{
    // Counts reserved capacity, not the entries in use. The sum is kept in 64 bits and capped at
    // the end, so a huge program reports the largest int instead of a wrapped value.
    qint64 bytes = 204 + qint64(sizeof(const QStringView *)) * m_responseIndex.capacity() + m_states.capacity();
    bytes += 28;
    for (auto *b = m_lineViews.firstBlock(); b; b = b->next())
        bytes += qint64(sizeof(QStringView)) * b->capacity() + 24;
    bytes += 28;
    for (auto *b = m_editedTexts.firstBlock(); b; b = b->next())
        bytes += 2 * qint64(b->capacity()) + 24;
    return int(std::min<qint64>(bytes, std::numeric_limits<int>::max()));
}
