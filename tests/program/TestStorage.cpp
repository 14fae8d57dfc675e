#include "program/BlockStorage.h"
#include "program/GeometryLines.h"
#include "program/LargePages.h"
#include "program/SequentialStorage.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <limits>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

class TestStorage : public QObject
{
    Q_OBJECT
private slots:
    void sequentialGrowsByStepOrByNeed();
    void sequentialInsertRemoveKeepOrder();
    void sequentialInsertOfOwnElementWhileGrowing();
    void sequentialMoveLeavesSourceEmpty();
    void growthNeverWrapsPast32Bits_data();
    void growthNeverWrapsPast32Bits();
    void geometricGrowthCopiesLogarithmically();
    void blockReserveCreatesOneBlock_data();
    void blockReserveCreatesOneBlock();
    void blockReserveMovesPastFullBlock();
    void blockAppendRunSkipsShortBlock();
    void blockRewindReusesFirstSlot();
    void blockElementsNeverMove();
    void blockIterationSkipsUnusedSlots();
    void blockMoveLeavesSourceEmpty();
    void growthKeepsContents_data();
    void growthKeepsContents();
    void committingAheadKeepsWrittenPages();
    void helpersCommitAheadWithinTheirWindow();
    void segmentStoreAcrossChunksAndBlocks();
};

void TestStorage::sequentialGrowsByStepOrByNeed()
{
    sequential_storage<int> s(4194304);
    s.insert(0, 7);
    QCOMPARE(s.capacity(), 4194304);
    QCOMPARE(s.count(), 1);
    QCOMPARE(s[0], 7);

    sequential_storage<int> big(4194304);
    big.resize(5000000);
    QCOMPARE(big.capacity(), 5000000);
    QCOMPARE(big.count(), 5000000);
    big.insert(big.count(), 1);
    QCOMPARE(big.capacity(), 9194304);
    QCOMPARE(big.count(), 5000001);
}

void TestStorage::sequentialInsertRemoveKeepOrder()
{
    sequential_storage<int> s(2);
    for (int i = 0; i < 5; ++i)
        s.append(i * 10); // grows three times on the way
    s.insert(0, -1);
    s.insert(3, 15);
    QCOMPARE(std::vector<int>(s.begin(), s.end()), (std::vector<int>{-1, 0, 10, 15, 20, 30, 40}));
    s.remove(1, 3);
    QCOMPARE(std::vector<int>(s.begin(), s.end()), (std::vector<int>{-1, 20, 30, 40}));
    s.insertGap(1, 2);
    s[1] = 5;
    s[2] = 6;
    QCOMPARE(std::vector<int>(s.begin(), s.end()), (std::vector<int>{-1, 5, 6, 20, 30, 40}));
    s.remove(4, 10); // clipped at the end
    QCOMPARE(std::vector<int>(s.begin(), s.end()), (std::vector<int>{-1, 5, 6, 20}));
}

void TestStorage::sequentialInsertOfOwnElementWhileGrowing()
{
    // The array moves while the value is read from it.
    sequential_storage<int> s(1);
    s.append(42);
    QCOMPARE(s.capacity(), 1);
    s.insert(0, s[0]);
    s.append(s[1]);
    QCOMPARE(std::vector<int>(s.begin(), s.end()), (std::vector<int>{42, 42, 42}));
}

void TestStorage::sequentialMoveLeavesSourceEmpty()
{
    sequential_storage<int> target(8);
    target.append(1);
    sequential_storage<int> source(3);
    source.append(5);
    source.append(6);
    target = std::move(source);
    QCOMPARE(target.count(), 2);
    QCOMPARE(target.capacity(), 3);
    QCOMPARE(target.growSize(), 3);
    QCOMPARE(target[1], 6);
    QCOMPARE(source.count(), 0);
    QCOMPARE(source.capacity(), 0);
    QVERIFY(source.data() == nullptr);
    QCOMPARE(source.growSize(), 4194304); // the 16 MiB default for 4-byte elements
}

void TestStorage::growthNeverWrapsPast32Bits_data()
{
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<qint64>("need");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("geometric");
    QTest::addColumn<qint64>("grown"); // -1: the growth throws std::bad_alloc
    const int max = std::numeric_limits<int>::max();
    QTest::newRow("by the step") << qint64(0) << qint64(1) << 4194304 << false << qint64(4194304);
    QTest::newRow("by the need") << qint64(10) << qint64(100) << 4 << false << qint64(100);
    QTest::newRow("geometric doubles") << qint64(1000) << qint64(1001) << 4 << true << qint64(2000);
    QTest::newRow("geometric takes a larger step") << qint64(10) << qint64(11) << 512 << true << qint64(522);
    // A chain of 2^31 - 1 arc pieces asked for this step once the first
    // points were in: the sum wrapped to a negative size.
    QTest::newRow("huge step is clamped") << qint64(85) << qint64(86) << max << false << qint64(max);
    QTest::newRow("doubling is clamped") << qint64(max / 2 + 10) << qint64(max / 2 + 11) << 1 << true << qint64(max);
    QTest::newRow("count past 32 bits") << qint64(max) << qint64(max) + 1 << 1 << false << qint64(-1);
}

void TestStorage::growthNeverWrapsPast32Bits()
{
    QFETCH(qint64, capacity);
    QFETCH(qint64, need);
    QFETCH(int, step);
    QFETCH(bool, geometric);
    QFETCH(qint64, grown);
    if (grown < 0) {
        QVERIFY_EXCEPTION_THROWN(storage_detail::grownCapacity(capacity, need, step, geometric), std::bad_alloc);
        return;
    }
    QCOMPARE(qint64(storage_detail::grownCapacity(capacity, need, step, geometric)), grown);
}

void TestStorage::geometricGrowthCopiesLogarithmically()
{
    // Filled one element at a time from input of unknown size: a fixed step
    // would copy the array once per step (25000 times here).
    sequential_storage<int> list(4);
    list.setGeometric(true);
    int moves = 0;
    const int *data = nullptr;
    for (int i = 0; i < 100000; ++i) {
        list.append(i);
        if (list.data() != data) {
            data = list.data();
            ++moves;
        }
    }
    QVERIFY2(moves <= 16, qPrintable(QString::number(moves)));
    QCOMPARE(list.count(), 100000);
    QCOMPARE(list[99999], 99999);
    QCOMPARE(list[12345], 12345);

    // A block storage keeps few blocks, and every run where it was put.
    block_storage<char16_t> runs(8);
    runs.setGeometric(true);
    const char16_t text[] = u"abc";
    std::vector<const char16_t *> where;
    for (int i = 0; i < 100000; ++i)
        where.push_back(runs.appendRun(text + i % 3, 3 - i % 3));
    QVERIFY2(runs.blockCount() <= 20, qPrintable(QString::number(runs.blockCount())));
    for (int i = 0; i < 100000; i += 997)
        QCOMPARE(std::u16string(where[size_t(i)], size_t(3 - i % 3)), std::u16string(text + i % 3));
    runs.rewind();
    QCOMPARE(runs.appendRun(text, 3), runs.firstBlock()->data());
}

void TestStorage::blockReserveCreatesOneBlock_data()
{
    QTest::addColumn<int>("reserve");
    QTest::addColumn<int>("capacity");
    QTest::newRow("below the step") << 3 << 25;
    QTest::newRow("above the step") << 30 << 30;
}

void TestStorage::blockReserveCreatesOneBlock()
{
    QFETCH(int, reserve);
    QFETCH(int, capacity);
    block_storage<int> s(25);
    s.reserve(reserve);
    QCOMPARE(s.blockCount(), 1);
    QCOMPARE(s.total(), capacity);
    QCOMPARE(s.firstBlock()->capacity(), capacity);
    QCOMPARE(s.currentBlock(), s.firstBlock());
    s.reserve(0);
    s.reserve(-4);
    QCOMPARE(s.blockCount(), 1);
}

void TestStorage::blockReserveMovesPastFullBlock()
{
    block_storage<int> s(25);
    s.reserve(25);
    for (int i = 0; i < 20; ++i)
        s.emplace(i);
    s.reserve(30); // 5 left here: one more block of 25
    QCOMPARE(s.blockCount(), 2);
    QCOMPARE(s.currentBlock(), s.firstBlock()); // its free slots still come first
    for (int i = 20; i < 25; ++i)
        s.emplace(i);
    QCOMPARE(s.currentBlock(), s.firstBlock());
    QCOMPARE(s.firstBlock()->freeSlots(), 0);

    s.reserve(1);
    QCOMPARE(s.blockCount(), 2);
    QCOMPARE(s.currentBlock(), s.lastBlock());
    int *next = s.emplace(99);
    QCOMPARE(next, s.lastBlock()->data());
}

void TestStorage::blockAppendRunSkipsShortBlock()
{
    block_storage<char16_t> s(8);
    const char16_t first[] = u"abcd";
    const char16_t second[] = u"0123456789";
    const char16_t *a = s.appendRun(first, 4);
    QCOMPARE(s.currentBlock()->freeSlots(), 4);
    const char16_t *b = s.appendRun(second, 10);
    QCOMPARE(s.blockCount(), 2);
    QCOMPARE(s.lastBlock()->capacity(), 10); // the run is longer than the step
    QCOMPARE(b, s.lastBlock()->data());
    QCOMPARE(s.firstBlock()->freeSlots(), 4); // left empty until rewind
    QCOMPARE(s.count(), 14);
    QCOMPARE(std::u16string(a, 4), std::u16string(u"abcd"));
    QCOMPARE(std::u16string(b, 10), std::u16string(u"0123456789"));
    QVERIFY(s.appendRun(first, 0) == nullptr);

    // A short run after that does not go back to the skipped block.
    const char16_t *c = s.appendRun(first, 2);
    QCOMPARE(s.blockCount(), 3);
    QCOMPARE(c, s.lastBlock()->data());

    s.rewind();
    QCOMPARE(s.appendRun(second, 8), s.firstBlock()->data());
}

void TestStorage::blockRewindReusesFirstSlot()
{
    block_storage<int> s(4);
    int *first = s.emplace(1);
    for (int i = 0; i < 9; ++i)
        s.emplace(i);
    QCOMPARE(s.blockCount(), 3);
    s.rewind();
    QCOMPARE(s.count(), 0);
    QCOMPARE(s.blockCount(), 3);
    QCOMPARE(s.total(), 12);
    QCOMPARE(s.emplace(5), first);
    QCOMPARE(s.count(), 1);
    QCOMPARE(s.blockCount(), 3);
}

void TestStorage::blockElementsNeverMove()
{
    block_storage<int> s(16);
    std::vector<int *> addresses;
    for (int i = 0; i < 1000; ++i)
        addresses.push_back(s.emplace(i));
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(*addresses[size_t(i)], i);
    int i = 0;
    for (const int &v : s)
        QCOMPARE(&v, addresses[size_t(i++)]);
    QCOMPARE(i, 1000);
}

void TestStorage::blockIterationSkipsUnusedSlots()
{
    block_storage<char16_t> s(4);
    const char16_t text[] = u"abcdef";
    s.appendRun(text, 3);     // block 1: 3 of 4 used
    s.appendRun(text + 3, 3); // block 2
    std::u16string seen;
    for (char16_t c : s)
        seen += c;
    QCOMPARE(seen, std::u16string(u"abcdef"));

    block_storage<int> empty(4);
    QVERIFY(empty.begin() == empty.end());
    empty.reserve(10);
    QVERIFY(empty.begin() == empty.end());
}

void TestStorage::blockMoveLeavesSourceEmpty()
{
    block_storage<int> source(5);
    int *p = source.emplace(3);
    block_storage<int> target(9);
    target = std::move(source);
    QCOMPARE(target.count(), 1);
    QCOMPARE(target.growSize(), 5);
    QCOMPARE(target.firstBlock()->data(), p);
    QCOMPARE(source.count(), 0);
    QCOMPARE(source.blockCount(), 0);
    QVERIFY(source.firstBlock() == nullptr);
    source.emplace(1); // usable again
    QCOMPARE(source.count(), 1);
}

QCNC_TEST(TestStorage)
// Growth moves a table from the heap to a mapping of its own and grows a
// mapping by moving its pages: the contents survive every step.
void TestStorage::growthKeepsContents_data()
{
    QTest::addColumn<int>("growSize");
    QTest::addColumn<int>("count");
    QTest::newRow("heap only") << 1000 << 5000;
    QTest::newRow("heap to mapping") << 100000 << 300000;
    QTest::newRow("mapping to larger mapping") << 300000 << 1000000;
}

void TestStorage::growthKeepsContents()
{
    QFETCH(int, growSize);
    QFETCH(int, count);
    sequential_storage<qint64> s(growSize);
    for (int i = 0; i < count; ++i)
        s.append(qint64(i) * 7 + 1);
    s.insert(1, -5); // a shift after the last growth
    QCOMPARE(s.count(), count + 1);
    QCOMPARE(s[0], qint64(1));
    QCOMPARE(s[1], qint64(-5));
    for (int i = 1; i < count; ++i) {
        if (s[i + 1] != qint64(i) * 7 + 1)
            QFAIL(qPrintable(QStringLiteral("element %1 lost").arg(i)));
    }
    sequential_storage<qint64> moved(std::move(s));
    QCOMPARE(moved[count], qint64(count - 1) * 7 + 1);
}

void TestStorage::committingAheadKeepsWrittenPages()
{
    const std::size_t bytes = std::size_t(5) << 20;
    auto *p = static_cast<unsigned char *>(large_pages::map(bytes));
    for (std::size_t i = 0; i < bytes; i += 1000)
        p[i] = static_cast<unsigned char>(i / 1000 + 1);
    large_pages::populate(p + 3, bytes - 3);
    p = static_cast<unsigned char *>(large_pages::remap(p, bytes, 3 * bytes));
    large_pages::populate(p, 3 * bytes);
    for (std::size_t i = 0; i < bytes; i += 1000)
        QCOMPARE(p[i], static_cast<unsigned char>(i / 1000 + 1));
    QCOMPARE(p[bytes + 1], static_cast<unsigned char>(0));
    large_pages::unmap(p, 3 * bytes);
}

namespace {
// Whether every 4 KiB page of [p, p + bytes) is resident (want true) or none
// is (want false).
bool residency(const unsigned char *p, std::size_t bytes, bool want)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((bytes + page - 1) / page);
    if (mincore(const_cast<unsigned char *>(p), bytes, pages.data()) != 0)
        return false;
    for (unsigned char resident : pages) {
        if (bool(resident & 1) != want)
            return false;
    }
    return true;
}
} // namespace

// Helpers commit a range while one thread fills it from the front: what the
// filler wrote stays (it runs into pages being committed), the helpers go
// as far as the window past the reported fill position and no further.
void TestStorage::helpersCommitAheadWithinTheirWindow()
{
    constexpr std::size_t mib = std::size_t(1) << 20;
    const std::size_t bytes = 48 * mib;
    auto *p = static_cast<unsigned char *>(large_pages::map(bytes));
    {
        large_pages::CommitAhead ahead(p, bytes, 8 * mib, 2);
        const std::size_t filled = 16 * mib;
        for (std::size_t i = 0; i < filled; i += 1000)
            p[i] = static_cast<unsigned char>(i / 1000 + 1);
        ahead.advance(filled);
        QTRY_VERIFY_WITH_TIMEOUT(residency(p + filled, 8 * mib, true), 60000);
        // Pieces of one large page each start before the window's end.
        QVERIFY(residency(p + filled + 8 * mib + large_pages::kLargePage,
                          bytes - filled - 8 * mib - large_pages::kLargePage, false));
    }
    for (std::size_t i = 0; i < 16 * mib; i += 1000)
        QCOMPARE(p[i], static_cast<unsigned char>(i / 1000 + 1));
    QCOMPARE(p[20 * mib], static_cast<unsigned char>(0));
    large_pages::unmap(p, bytes);
}

// The segment store commits its memory ahead of the fill in chunks: the
// records written across chunk and block borders, and after the store was
// swapped away and refilled, are the ones read back.
void TestStorage::segmentStoreAcrossChunksAndBlocks()
{
    GeometryLines lines;
    lines.setGrowSizes(6); // 16 MiB blocks: three of them below
    const int n = 600000;
    const auto fill = [](GeometryLines &store, int count, float offset) {
        for (int i = 0; i < count; ++i)
            store.append(Vector3D(float(i), offset, 0.0f), Vector3D(float(i), offset, 1.0f));
    };
    fill(lines, n, 0.0f);
    QCOMPARE(lines.count(), n);
    QCOMPARE(lines.items().blockCount(), 3);
    for (int i = 0; i < n; i += 997) {
        QCOMPARE(lines.at(i)->start()[0], float(i));
        QCOMPARE(lines.at(i)->end()[2], 1.0f);
    }
    QCOMPARE(lines.at(n - 1)->start()[0], float(n - 1));

    GeometryLines taken;
    taken.swap(lines);
    fill(lines, 1000, 2.0f);
    QCOMPARE(taken.at(n - 1)->start()[0], float(n - 1));
    QCOMPARE(lines.at(999)->start()[1], 2.0f);
    taken.reset();
    fill(taken, n, 3.0f);
    for (int i = 0; i < n; i += 997)
        QCOMPARE(taken.at(i)->start()[1], 3.0f);

    SegmentFlags flags;
    flags.resize(6, n);
    QCOMPARE(flags.count(), n);
    QCOMPARE(flags.item(n - 1)->firstVertex(), -1);
    QVERIFY(!flags.isDrawn(n / 2));
}

#include "TestStorage.moc"
