#include "program/ProgramData.h"

#include "program/LoadMemoryError.h"

#include "program/LargePages.h"

#include "core/Thread.h"

#include <QDebug>
#include <QFile>
#include <QFileDevice>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// Line table steps: a 16 MiB budget, or one that grows with very long texts.
constexpr int defaultIndexGrowSize = 4194304;
constexpr int defaultViewGrowSize = 2097152;
constexpr int editedTextGrowSize = 8388608;
constexpr int longTextLength = 33554433;
// A text is cut into lines in pieces of about so many characters; a big file
// is read and a text is cut by at most so many threads.
constexpr qsizetype kSplitPieceChars = qsizetype(1) << 20;
constexpr int kTextThreads = 8;
} // namespace

class ProgramData::ProgramDataImpl : public QObject
{
public:
    explicit ProgramDataImpl(ProgramData *owner, ProgramWithData *program)
        : QObject(owner)
        , owner(owner)
        , program(program)
        , lineIndex(defaultIndexGrowSize)
        , lineViews(defaultViewGrowSize)
        , editedTexts(editedTextGrowSize)
    {
    }

    void resetLineTable(int textLength)
    {
        const bool longText = textLength > longTextLength;
        lineIndex = LineIndex(longText ? textLength / 8 : defaultIndexGrowSize);
        lineViews = block_storage<QStringView>(longText ? textLength / 16 : defaultViewGrowSize);
    }

    void dropLines()
    {
        text = QString();
        lineIndex = LineIndex(defaultIndexGrowSize);
        lineViews = block_storage<QStringView>(defaultViewGrowSize);
        editedTexts = block_storage<QChar>(editedTextGrowSize);
    }

    // Cuts the text into lines at every '\n' (a '\r' before it goes too);
    // text after the last one is a line when it is not empty. Millions of
    // lines are found by several threads, each over a piece of the text: a
    // first pass counts the line ends of each piece, a second one writes
    // the lines ending in each piece where those of the pieces before it
    // end.
    void splitText()
    {
        const QChar *chars = text.constData();
        const qsizetype length = text.size();
        const int pieces = int(std::clamp<qsizetype>(length / kSplitPieceChars, 1, 256));
        const qsizetype pieceChars = (length + pieces - 1) / pieces;
        const auto pieceBegin = [&](int k) { return std::min(length, qsizetype(k) * pieceChars); };
        const auto pieceEnd = [&](int k) { return std::min(length, qsizetype(k + 1) * pieceChars); };
        const int threads = pieces > 1 ? std::max(1, std::min(kTextThreads, QThread::idealThreadCount())) : 1;

        std::vector<qint64> endsBefore(std::size_t(pieces) + 1, 0);
        parallelFor(pieces, threads, [&](int k) {
            qint64 ends = 0;
            const qsizetype last = pieceEnd(k);
            for (qsizetype c = pieceBegin(k); c < last; ++c)
                ends += chars[c].unicode() == u'\n' ? 1 : 0;
            endsBefore[std::size_t(k) + 1] = ends;
        });
        for (int k = 0; k < pieces; ++k)
            endsBefore[std::size_t(k) + 1] += endsBefore[std::size_t(k)];
        const qint64 lineEnds = endsBefore[std::size_t(pieces)];
        qsizetype lastStart = length;
        while (lastStart > 0 && chars[lastStart - 1].unicode() != u'\n')
            --lastStart;
        const qint64 lines = lineEnds + (lastStart < length ? 1 : 0);
        if (lines > std::numeric_limits<int>::max() - 1)
            throw std::bad_alloc();
        const int n = int(lines);

        resetLineTable(int(length));
        QStringView *views = nullptr;
        if (n > 0) {
            int taken = 0;
            lineViews.reserve(n);
            views = lineViews.takeUpTo(n, taken);
            // A fresh table is one block of room for all of them.
            if (taken != n)
                throw std::bad_alloc();
        }
        lineIndex.resize(n);
        QStringView **index = lineIndex.data();
        adviseLargePages(views, std::size_t(n) * sizeof(QStringView));
        adviseLargePages(index, std::size_t(n) * sizeof(QStringView *));

        const auto addLine = [&](qint64 line, qsizetype from, qsizetype to) {
            new (views + line) QStringView(chars + from, std::max<qsizetype>(to - from, 0));
            index[line] = views + line;
        };
        parallelFor(pieces, threads, [&](int k) {
            qint64 line = endsBefore[std::size_t(k)];
            if (line == endsBefore[std::size_t(k) + 1])
                return;
            // The first line ending here began after the last line end
            // before the piece.
            qsizetype from = pieceBegin(k);
            while (from > 0 && chars[from - 1].unicode() != u'\n')
                --from;
            const qsizetype last = pieceEnd(k);
            for (qsizetype c = pieceBegin(k); c < last; ++c) {
                if (chars[c].unicode() != u'\n')
                    continue;
                addLine(line++, from, c > from && chars[c - 1].unicode() == u'\r' ? c - 1 : c);
                from = c + 1;
            }
        });
        if (lastStart < length)
            addLine(lineEnds, lastStart, length);
    }

    ProgramData *owner;
    ProgramWithData *program;
    QString sourceFileName;
    QString fileName;
    QString sourceText;
    QString text;
    LineIndex lineIndex;
    block_storage<QStringView> lineViews;
    block_storage<QChar> editedTexts;
    std::function<void()> afterLoadHook;
    bool contentSaved = true;
    bool savedTracking = true;
    bool hasLoadedLines = false;
};

ProgramData::ProgramData(QObject *parent, ProgramWithData *program)
    : AProgramDataLines(parent)
    , d(new ProgramDataImpl(this, program))
{
    connect(this, &AProgramData::loadEnd, this, &ProgramData::updateHasLoadedLines);
    connect(this, &AProgramData::unloadEnd, this, &ProgramData::updateHasLoadedLines);
}

ProgramData::~ProgramData()
{
    // A job still reading the lines (a model build, a time estimate) must end
    // before they go.
    stopTasks();
}

QString ProgramData::open(const QString &fileName)
{
    d->sourceFileName = fileName;
    d->sourceText.clear();
    return load();
}

QString ProgramData::setText(const QString &text)
{
    d->sourceText = text;
    d->sourceFileName.clear();
    return load();
}

QString ProgramData::setText(QString &&text)
{
    d->sourceText = std::move(text);
    d->sourceFileName.clear();
    return load();
}

void ProgramData::setAfterLoadHook(std::function<void()> hook)
{
    d->afterLoadHook = std::move(hook);
}

namespace {

// Whether a fresh decoder of the codec turns every byte below 0x80 into the
// character of that code, as ISO 8859-1 does (UTF-8, the ISO 8859 and
// Windows code pages; not UTF-16 or UTF-32). The shift and escape bytes of
// stateful encodings are left out: a chunk holding one goes to the decoder.
bool keepsAscii(QTextCodec *codec)
{
    QByteArray probe;
    for (int c = 0; c < 0x80; ++c) {
        if (c != 0x0E && c != 0x0F && c != 0x1B)
            probe.append(char(c));
    }
    const std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
    return decoder->toUnicode(probe) == QLatin1String(probe.constData(), probe.size());
}

// No byte of 0x80 or above, nor a shift or escape byte.
bool isPlainAscii(const char *bytes, std::size_t n)
{
    quint64 high = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        high |= word;
    }
    for (; i < n; ++i)
        high |= quint8(bytes[i]);
    if (high & 0x8080808080808080ull)
        return false;
    return !std::memchr(bytes, 0x1B, n) && !std::memchr(bytes, 0x0E, n) && !std::memchr(bytes, 0x0F, n);
}

// Texts from this size on have their pages committed by helpers while they
// are read, so far ahead of the reading at most.
constexpr std::size_t kCommitTextBytes = std::size_t(16) << 20;
constexpr std::size_t kCommitTextWindow = std::size_t(8) << 20;

// A local file from this size on is read by several threads, in pieces of
// that size.
constexpr qint64 kPieceReadBytes = qint64(1) << 20;
constexpr qint64 kPiecesReadFrom = 4 * kPieceReadBytes;

#ifdef Q_OS_UNIX
// Reads `size` bytes of the open file from `offset` by several threads, each
// widening its piece in its place in the text (sized to them):
// false where a piece is not plain ASCII, or the file could not be read as
// far (the caller then reads it in order, which reports the error).
bool readPlainAscii(int fd, qint64 offset, qint64 size, QString &text)
{
    text.resize(int(size));
    QChar *chars = text.data();
    const int pieces = int((size + kPieceReadBytes - 1) / kPieceReadBytes);
    std::atomic<bool> failed{false};
    parallelFor(pieces, std::max(1, std::min(kTextThreads, QThread::idealThreadCount())), [&](int k) {
        if (failed.load(std::memory_order_relaxed))
            return;
        // The piece's bytes are read into the second half of its place in
        // the text and widened from the front: each character written
        // covers bytes already widened.
        const qint64 begin = qint64(k) * kPieceReadBytes;
        const qint64 length = std::min(kPieceReadBytes, size - begin);
        char16_t *out = reinterpret_cast<char16_t *>(chars + begin);
        char *bytes = reinterpret_cast<char *>(out) + length;
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = ::pread(fd, bytes + done, std::size_t(length - done), off_t(offset + begin + done));
            if (n <= 0 && !(n < 0 && errno == EINTR))
                break;
            done += n > 0 ? n : 0;
        }
        if (done < length || !isPlainAscii(bytes, std::size_t(length))) {
            failed.store(true, std::memory_order_relaxed);
            return;
        }
        const auto *from = reinterpret_cast<const uchar *>(bytes);
        for (qint64 i = 0; i < length; ++i)
            out[i] = from[i];
    });
    return !failed.load();
}
#endif

} // namespace

QString ProgramData::read(QIODevice *device)
{
    // The result of a text stream in the system's encoding with byte-order
    // mark detection, decoded in fixed chunks into a string reserved once, so
    // that a large program is neither held twice as bytes nor copied while the
    // string grows.
    constexpr int chunkSize = 1 << 20;
    QString text;
    std::unique_ptr<large_pages::CommitAhead> commitAhead;
    if (!device->isSequential()) {
        const qint64 size = device->size() - device->pos();
        if (size > 0 && size < std::numeric_limits<int>::max()) {
            text.reserve(int(size));
            // One character per byte for the usual single-byte and UTF-8 texts.
            const std::size_t bytes = std::size_t(size) * sizeof(QChar);
            adviseLargePages(text.data(), bytes);
#ifdef Q_OS_UNIX
            // A program is nearly always plain ASCII, which every usual
            // encoding reads as it is: a big file's pieces are then read and
            // widened side by side.
            const auto *file = qobject_cast<QFileDevice *>(device);
            if (file && file->handle() >= 0 && size >= kPiecesReadFrom && keepsAscii(QTextCodec::codecForLocale())) {
                if (readPlainAscii(file->handle(), device->pos(), size, text)) {
                    device->seek(device->pos() + size);
                    return text;
                }
                text.resize(0);
            }
#endif
            // The system zeroes the fresh pages of a big text on other cores
            // while this one reads and decodes; a little ahead only, since
            // characters of several bytes leave the end of the room unused.
            if (bytes >= kCommitTextBytes)
                commitAhead = std::make_unique<large_pages::CommitAhead>(text.data(), bytes, kCommitTextWindow, 2);
        }
    }
    QByteArray chunk;
    std::unique_ptr<QTextDecoder> decoder;
    bool asciiAsIs = false;
    for (;;) {
        chunk.resize(chunkSize);
        const qint64 n = device->read(chunk.data(), chunkSize);
        if (n < 0) {
            // A read error must not pass for the end of the program.
            const auto *file = qobject_cast<QFileDevice *>(device);
            throw tr("Can't read file: %1\n%2").arg(file ? file->fileName() : QString(), device->errorString());
        }
        if (n == 0)
            break;
        chunk.resize(int(n));
        if (!decoder) {
            QTextCodec *codec = QTextCodec::codecForUtfText(chunk, QTextCodec::codecForLocale());
            decoder.reset(codec->makeDecoder());
            asciiAsIs = keepsAscii(codec);
            // The first chunk goes to the decoder, which takes a byte-order
            // mark at the start of the text.
            text += decoder->toUnicode(chunk.constData(), int(n));
        } else if (asciiAsIs && !decoder->needsMoreData() && isPlainAscii(chunk.constData(), std::size_t(n))) {
            // Such a chunk decodes to its bytes: they are widened straight
            // into the text, with no decoded copy in between.
            text.append(QLatin1String(chunk.constData(), int(n)));
        } else {
            text += decoder->toUnicode(chunk.constData(), int(n));
        }
        if (commitAhead)
            commitAhead->advance(std::size_t(text.size()) * sizeof(QChar));
    }
    return text;
}

void ProgramData::loadImpl()
{
    try {
        loadText();
    } catch (const std::bad_alloc &) {
        // What was read goes before the error is made.
        const int lines = d->lineIndex.count();
        d->text = QString();
        d->dropLines();
        throw LoadMemoryError(LoadMemoryError::programText(lines));
    }
    ++m_revision;
    if (d->afterLoadHook)
        d->afterLoadHook();
}

void ProgramData::loadText()
{
    if (!d->sourceFileName.isEmpty()) {
        QFile file(d->sourceFileName);
        if (!file.open(QIODevice::ReadOnly))
            throw tr("Can't open file: %1\n%2").arg(d->sourceFileName, file.errorString());
        d->text = read(&file);
        if (d->fileName != d->sourceFileName) {
            d->fileName = d->sourceFileName;
            emit fileNameChanged();
        }
        if (!d->contentSaved && d->savedTracking) {
            d->contentSaved = true;
            emit contentSavedChanged();
        }
    } else {
        d->text.swap(d->sourceText);
    }
    d->splitText();
}

void ProgramData::unloadImpl()
{
    ++m_revision;
    d->dropLines();
}

void ProgramData::clear()
{
    emit resetStart();
    ++m_revision;
    d->dropLines();
    if (!d->fileName.isEmpty()) {
        d->fileName = QString();
        emit fileNameChanged();
    } else {
        d->fileName = QString();
    }
    if (d->savedTracking && !d->contentSaved) {
        d->contentSaved = true;
        emit contentSavedChanged();
    }
    emit resetEnd();
}

bool ProgramData::save(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    qDebug() << "[prog_data]" << "Saving program data" << this;

    // Written beside the target and moved over it only when complete, so a
    // failed write (full disk, lost share) leaves the old file as it was.
    QSaveFile file(fileName);
    // Where no file can be created beside it, the file is written in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        QTextStream stream(&file);
        const LineIndex &index = d->lineIndex;
        for (int i = 0; i < index.count(); ++i)
            stream << *index[i] << "\r\n";
        stream.flush();
        if (stream.status() != QTextStream::Ok) {
            file.cancelWriting();
            return false;
        }
    }
    // The file's own buffer fails only when flushed; a commit would not tell
    // and would put the cut text in place of the old file.
    if (!file.flush()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;

    if (d->fileName != fileName) {
        d->fileName = fileName;
        emit fileNameChanged();
    }
    if (!d->contentSaved && d->savedTracking) {
        d->contentSaved = true;
        emit contentSavedChanged();
    }
    return true;
}

void ProgramData::swapData(ProgramData *other)
{
    swapWith(other, false);
}

void ProgramData::swapLines(ProgramData *other)
{
    swapWith(other, true);
}

void ProgramData::swapWith(ProgramData *other, bool keepNames)
{
    if (!other || other == this)
        return;
    emit resetStart();
    std::swap(d, other->d);
    d->owner = this;
    d->setParent(this);
    other->d->owner = other;
    other->d->setParent(other);
    if (keepNames) {
        // What names and loads each object stays with it.
        std::swap(d->program, other->d->program);
        std::swap(d->sourceFileName, other->d->sourceFileName);
        std::swap(d->fileName, other->d->fileName);
        std::swap(d->sourceText, other->d->sourceText);
        std::swap(d->afterLoadHook, other->d->afterLoadHook);
        std::swap(d->contentSaved, other->d->contentSaved);
        std::swap(d->savedTracking, other->d->savedTracking);
    }
    ++m_revision;
    ++other->m_revision;
    emit resetEnd();
}

int ProgramData::lineCount() const
{
    return d->lineIndex.count();
}

const QStringView *ProgramData::line(int i) const
{
    return d->lineIndex[i];
}

int ProgramData::textLength() const
{
    return d->text.size();
}

const ProgramData::LineIndex &ProgramData::lineIndex() const
{
    return d->lineIndex;
}

void ProgramData::markChanged()
{
    if (d->contentSaved && d->savedTracking) {
        d->contentSaved = false;
        emit contentSavedChanged();
    }
}

void ProgramData::setLineText(int i, const QString &text)
{
    QStringView *view = d->lineIndex[i];
    if (*view == QStringView(text))
        return;
    if (text.isEmpty())
        *view = QStringView();
    else
        *view = QStringView(d->editedTexts.appendRun(text.constData(), text.size()), text.size());
    ++m_revision;
    markChanged();
    if (state() != LOADING)
        emit lineChanged(i);
}

void ProgramData::insertLines(int i, int count)
{
    if (count <= 0)
        return;
    const bool loading = state() == LOADING;
    if (!loading)
        emit insertStart(i, count);
    d->lineViews.reserve(count);
    d->lineIndex.insertGap(i, count);
    for (int k = 0; k < count; ++k) {
        QStringView *view = d->lineViews.take();
        new (view) QStringView();
        d->lineIndex[i + k] = view;
    }
    ++m_revision;
    markChanged();
    if (!loading)
        emit insertEnd();
    updateHasLoadedLines();
}

void ProgramData::removeLines(int i, int count)
{
    if (count <= 0)
        return;
    const bool loading = state() == LOADING;
    if (!loading)
        emit removeStart(i, count);
    d->lineIndex.remove(i, count);
    ++m_revision;
    markChanged();
    if (!loading)
        emit removeEnd();
    updateHasLoadedLines();
}

QString ProgramData::fileName() const
{
    return d->fileName;
}

ProgramWithData *ProgramData::program() const
{
    return d->program;
}

bool ProgramData::contentSaved() const
{
    return d->contentSaved;
}

bool ProgramData::hasLoadedLines() const
{
    return d->hasLoadedLines;
}

ScopeGuard ProgramData::contentSavedChangeBlocker()
{
    d->savedTracking = false;
    return ScopeGuard([this]() { d->savedTracking = true; });
}

void ProgramData::updateHasLoadedLines()
{
    const bool has = state() == LOADED && d->lineIndex.count() > 0;
    if (has != d->hasLoadedLines) {
        d->hasLoadedLines = has;
        emit hasLoadedLinesChanged();
    }
}

int ProgramData::memUsage() const
{
    qint64 bytes = 212 + qint64(sizeof(QStringView *)) * d->lineIndex.capacity() + 2 * qint64(d->text.size());
    bytes += 28;
    for (auto *b = d->lineViews.firstBlock(); b; b = b->next())
        bytes += qint64(sizeof(QStringView)) * b->capacity() + 24;
    bytes += 28;
    for (auto *b = d->editedTexts.firstBlock(); b; b = b->next())
        bytes += 2 * qint64(b->capacity()) + 24;
    return int(std::min<qint64>(bytes, std::numeric_limits<int>::max()));
}
