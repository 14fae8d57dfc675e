#include "program/GCodeProgramData.h"
#include "program/ProgramTextCheck.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QTest>
#include <QTextCodec>

// Files that only carry a program's name (pictures, archives, letters) are
// refused, with the line that shows it; G-code, also with comments in
// another encoding, odd words or a few lines of prose, is taken.
class TestProgramTextCheck : public QObject
{
    Q_OBJECT
private slots:
    void files_data();
    void files();
};

void TestProgramTextCheck::files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says"); // empty: a program

    QTest::newRow("G-code") << QByteArray("%\nG21 G90 (mm)\nN10 G0 X1 Y2\n\ng1x3f500 ; cut\nM30\n%\n") << QString();
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("parameters, labels, block delete, $ commands")
        << QByteArray("#1 = 5\nO100 sub\n/G1 X[#1 + 2]\no<probe> call\n$H\n$J=G91 X1 F100\nM30\n") << QString();
    // Latin-1 comments read as UTF-8 decode to replacement characters,
    // inside the comments.
    QTest::newRow("comments in another encoding")
        << QByteArray("G0 X1 (r\xe9glage)\n(\xe9paisseur 3 mm)\nG1 Z-1\nM30\n") << QString();
    QTest::newRow("a few lines of prose at the head")
        << QByteArray("Part 7 for the left door\nG21\nG0 X1\nG1 Y2 F300\nM30\n") << QString();
    QTest::newRow("NUL byte") << QByteArray("G0 X1\nG0 X2\nG0\0X3\nM30\n", 22) << "line 3 holds a NUL byte";
    QTest::newRow("binary without NUL bytes")
        << QByteArray("\xff\xd8\xff\xe0\x10JFIF\x01\x01\x48\x48\n\xdb\x43\x08\x06\x06\x07\n\x81\x92\xa3\n")
        << "the first of them line 1";
    QTest::newRow("a letter") << QByteArray("Dear operator,\nthe parts\nare ready.\nG0 X1\n")
                              << "the first of them line 1: \"Dear operator,\"";
    // A NUL far beyond the lines looked at is still found.
    QByteArray late = QByteArray("G0 X1\n").repeated(5000);
    late += QByteArray("G0 X2\0\n", 7);
    QTest::newRow("NUL after the sample") << late << "line 5001 holds a NUL byte";
    QByteArray lastLine = QByteArray("G0 X1\r\n").repeated(3000) + QByteArray("G1 X").repeated(900);
    lastLine += QByteArray("\0", 1);
    // A text of millions of characters is searched in pieces: the NUL in a
    // later one, after a CR LF pair split by a piece's border.
    QByteArray longText = QByteArray("G0 X1\r\n").repeated(300000) + QByteArray("G0 X2\0\nM30\n", 10);
    QTest::newRow("NUL far into a long program") << longText << "line 300001 holds a NUL byte";
    QTest::newRow("NUL in a long last line without a line end") << lastLine << "line 3001 holds a NUL byte";
    QByteArray lineStart = QByteArray("G0 X1\n\n").repeated(2000) + QByteArray("\0G0\nM30\n", 8);
    QTest::newRow("NUL starting a line after blank ones") << lineStart << "line 4001 holds a NUL byte";
    const QByteArray utf16 = QTextCodec::codecForName("UTF-16LE")->fromUnicode(QStringLiteral("\ufeffG0 X1\nG1 Y2\nM30\n"));
    QTest::newRow("UTF-16 with byte-order mark") << utf16 << QString();
    // Past the sample a long program is searched chunk by chunk: in UTF-16
    // every character holds a zero byte, which is no NUL character.
    QTextCodec *utf16le = QTextCodec::codecForName("UTF-16LE");
    const QString longUnicode = QStringLiteral("\ufeff") + QStringLiteral("G0 X1 (\u00e9)\n").repeated(200000);
    QTest::newRow("long UTF-16 program") << utf16le->fromUnicode(longUnicode) << QString();
    QTest::newRow("NUL far into a long UTF-16 program")
        << utf16le->fromUnicode(longUnicode + QStringLiteral("G0 X2") + QChar(0) + QStringLiteral("\nM30\n"))
        << "line 200001 holds a NUL byte";
    // Characters of several bytes before the NUL, some across a chunk's
    // border, and a line end right at one.
    QByteArray multibyte = QByteArray("G0 X1 (r\xc3\xa9glage \xe2\x80\x94 \xf0\x9f\x94\xa7)\n").repeated(40000);
    multibyte += QByteArray("G0 X1\n").repeated((1 << 20) / 6) + QByteArray("\n\0G0\n", 5);
    QTest::newRow("NUL after UTF-8 text of several-byte characters")
        << multibyte << QStringLiteral("line %1 holds a NUL byte").arg(40000 + (1 << 20) / 6 + 2);
}

void TestProgramTextCheck::files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);

    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), bytes));
    const QString path = dir.filePath(QStringLiteral("part.nc"));
    const QString problem = ProgramTextCheck::checkFile(path);
    if (says.isEmpty()) {
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else {
        QVERIFY2(problem.startsWith(QStringLiteral("The file part.nc is not a G-code program")), qPrintable(problem));
        QVERIFY2(problem.contains(says), qPrintable(problem));
    }

    // Fed in pieces of any size, the text gives the same answer.
    const QString text = QTextCodec::codecForUtfText(bytes, QTextCodec::codecForLocale())->toUnicode(bytes);
    for (int piece : {1, 2, 7, 4096}) {
        ProgramTextCheck check(QStringLiteral("part.nc"));
        for (int at = 0; at < text.size() && !check.isRefused(); at += piece)
            check.feed(QStringView(text).mid(at, piece));
        QCOMPARE(check.finish(), problem);
    }

    // Loading it as a G-code program: refused with the same message, and
    // the data holds nothing of it.
    GCodeProgramData data;
    const QString error = data.open(path);
    QCOMPARE(error, problem);
    if (!says.isEmpty())
        QCOMPARE(data.lineCount(), 0);
}

QCNC_TEST(TestProgramTextCheck)
#include "TestProgramTextCheck.moc"
